// Op records built while an operation mask is in force are tracked until
// something owns them for good (a finished sub body), so that refusing an
// op can release everything the failed compilation built: the ops on the
// parser's stacks, the ones the lexer still queues and the ones an action
// was combining when the refusal came.  The refusal happens before the
// error unwinds anything, while the pads those ops use are still current.
//
// Released records keep their memory (emptied) until the compilation ends:
// the parser and the lexer still hold pointers to some of them and drop
// them through op_destroy, which recognises them and does nothing.
#pragma once

#include "compiler/op.h"
#include "base/link.h"

// The compilations in progress that are tracked (begun under a mask, or
// compiling a string eval).
extern I32 masked_builds VESK_LINK(masked_builds);
// Set just before a string eval's compilation begins: it is tracked too.
extern bool masked_build_string_eval VESK_LINK(masked_build_string_eval);

// One compilation (one parse); compilations nest.  Tracking is on for a
// compilation that begins while a mask is in force.  The end forgets what
// was tracked and frees the released records; it allocates nothing and
// raises nothing, so it may run while an error travels.
void masked_build_begin() VESK_LINK(masked_build_begin);
void masked_build_end() VESK_LINK(masked_build_end);

struct masked_build_scope {
    masked_build_scope() { masked_build_begin(); }
    ~masked_build_scope() { masked_build_end(); }
    masked_build_scope(const masked_build_scope &) = delete;
    masked_build_scope &operator=(const masked_build_scope &) = delete;
};

// A new op record of the compilation in progress.
void masked_build_note(OP *o) VESK_LINK(masked_build_note);
// For op_destroy: true when `o` was released already (nothing to do);
// otherwise it stops being tracked.
bool masked_build_forget(OP *o) VESK_LINK(masked_build_forget);
// For op_destroy, about to free `o`'s record: true when the record is kept
// until the compilation ends instead.
bool masked_build_keep_record(OP *o) VESK_LINK(masked_build_keep_record);
// A finished body: its ops are owned by their code value from now on.
void masked_build_adopt(OP *root) VESK_LINK(masked_build_adopt);
// Statement labels the parser holds are tracked the same way until a
// statement op takes them.  The parser drops the labels it discards through
// masked_build_drop_label, which leaves alone those a refusal released.
void masked_build_note_label(char *label) VESK_LINK(masked_build_note_label);
void masked_build_label_taken(char *label) VESK_LINK(masked_build_label_taken);
void masked_build_drop_label(char *label) VESK_LINK(masked_build_drop_label);
// Releases every tracked op and label that nothing owns; called just before
// a refusal.
void masked_build_release() VESK_LINK(masked_build_release);
// A fatal error unwinding to the eval context `target` (-1: none) while a
// compilation runs: when that eval is older than the innermost compilation,
// the compilation is abandoned and its unowned ops are released as above.
void masked_build_release_abandoned(I32 target) VESK_LINK(masked_build_release_abandoned);
