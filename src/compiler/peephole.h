// State of the peephole pass (the pass itself is declared in fold.h).
#pragma once

#include "base/link.h"

// The sequence number the pass gives the next op it visits; never 0, which
// marks an op not yet visited (after 65535 it starts again at 1).
extern U16 op_seq_next VESK_LINK(op_seq_next);
