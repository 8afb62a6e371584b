// Calls that leave their arguments on the stack instead of making them @_.
//
// A sub whose body never reads @_ through the glob `*_` (checked on its
// tree when it is compiled: CVF_ARGS_UNREAD) gets no @_ of its own when it
// is called by name: its arguments stay on the argument stack below the
// record's base (`context_sub::args_below` slots), where the binding at the
// entry and `caller` (@DB::args) read them.  Should another glob come to
// share the record of `*_` while such calls run, they are given their @_
// at once (`give_args_to_waiting_calls`), since that glob's array would
// then be @_.
#pragma once

#include "base/link.h"
#include "driver/interp.h"

// Marks `cv` by whether its body may read @_ other than by `my (...) = @_;`.
void note_argument_reads(CV *cv) VESK_LINK(note_argument_reads);

// Makes @_ for every running call whose arguments are still on the stack.
void give_args_to_waiting_calls() VESK_LINK(give_args_to_waiting_calls);
