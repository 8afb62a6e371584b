// %ENV and %SIG magic and the delivery of signals to language handlers.
#pragma once

#include <csignal>

#include "base/link.h"

// $SIG{__PARSE__}, with one count, or null.
extern SV *parse_hook VESK_LINK(parse_hook);
// Set by the process signal handler; statement boundaries check it.
extern volatile sig_atomic_t signals_pending VESK_LINK(signals_pending);

// The number of a signal name, 0 when unknown (CHLD and CLD are 17).
int signal_number(const char *name) VESK_LINK(signal_number);
// Runs the language handlers of the signals that arrived.
void dispatch_pending_signals() VESK_LINK(dispatch_pending_signals);
// A new child starts with no signal pending, as the system's own are not
// inherited either.
void forget_pending_signals() VESK_LINK(forget_pending_signals);
// Installs the %ENV element and %SIG element callbacks (start-up).
void signals_env_init() VESK_LINK(signals_env_init);
