// String operators: what other code uses of them.
#pragma once

#include "base/link.h"

// Installs the callbacks of the substr and vec lvalue proxies (magic 'x'
// and 'v') that belong here: the substr store and, for both, the release
// of the proxied value.  Called once while the interpreter is constructed,
// before any proxy gets its magic.
void init_string_magic() VESK_LINK(init_string_magic);

// Makes `proxy` an lvalue proxy of kind `kind` carrying magic `type` that
// stands for `length` units at `offset` of `target`.  The proxy holds a
// count on its target (released when the proxy's magic is freed or it is
// bound again), so a proxy kept by reference never writes into a freed
// value.  A null target leaves the proxy bound to nothing.
void lvalue_proxy_bind(SV *proxy, int type, char kind, SV *target, STRLEN offset, STRLEN length)
    VESK_LINK(lvalue_proxy_bind);
