// Assignment state shared with the special variables: while a list
// assignment runs, changes of the user and group ids are only recorded, so
// that `($<, $>) = ($>, $<)` is carried out at once at its end.
#pragma once

#include "driver/link.h"

// Bits recorded by the setters of $<, $>, $( and $); DELAYED_ACTIVE is set
// for the duration of the assignment.
enum : U32 {
    DELAYED_REAL_UID = 0x01,
    DELAYED_EFFECTIVE_UID = 0x02,
    DELAYED_REAL_GID = 0x10,
    DELAYED_EFFECTIVE_GID = 0x20,
    DELAYED_ACTIVE = 0x100,
};
extern U32 delayed_magic VESK_LINK(delayed_magic);
