// Tracking of the op records a compilation under an operation mask builds,
// and their release when the mask refuses an op.
#include "compiler/masked_build.h"

#include <unordered_set>
#include <vector>

#include "compiler/construct.h"
#include "compiler/optable.h"
#include "driver/interp.h"
#include "runtime/stack.h"

I32 masked_builds = 0;

namespace {

struct build_frame {
    bool tracking = false;
    I32 context_at_begin = -1;  // the context record on top when the compilation began
    std::unordered_set<OP *> live;      // built, not freed, owned by nothing for good
    std::unordered_set<OP *> released;  // emptied by a refusal; memory kept until the end
    std::unordered_set<char *> labels;           // held by the parser, owned by no op
    std::unordered_set<char *> released_labels;  // released by a refusal, freed at the end
};

std::vector<build_frame> frames;
bool releasing = false;

// The ops `o` owns, as op_destroy frees them: its children and a
// substitution's replacement code.
template <class Visit>
void for_each_owned(OP *o, Visit visit) {
    if (o->o_flags & OPF_CHILDREN)
        for (OP *kid = unop(o)->o_first; kid; kid = kid->o_sibling) visit(kid);
    if (o->o_type == OP_SUBST && pmop(o)->pm_repl_root) visit(pmop(o)->pm_repl_root);
}

void stop_tracking_tree(OP *root) {
    std::vector<OP *> pending{root};
    while (!pending.empty()) {
        OP *o = pending.back();
        pending.pop_back();
        for (build_frame &frame : frames) frame.live.erase(o);
        for_each_owned(o, [&](OP *kid) { pending.push_back(kid); });
    }
}

}  // namespace

void masked_build_begin() {
    frames.emplace_back();
    // A compilation inside an eval is tracked too, so that a fatal error
    // raised while it parses (a constant folded into a division by zero, a
    // declaration refused) frees what the failed compilation built instead of
    // leaving it behind once for every failing eval.
    frames.back().tracking = op_mask != nullptr || eval_mode != 0;
    frames.back().context_at_begin = context_index;
    if (frames.back().tracking) ++masked_builds;
}

void masked_build_end() {
    build_frame &frame = frames.back();
    for (OP *o : frame.released) free_bytes(o);
    for (char *label : frame.released_labels) free_bytes(label);
    if (frame.tracking) --masked_builds;
    frames.pop_back();
}

void masked_build_note(OP *o) {
    if (frames.back().tracking) frames.back().live.insert(o);
}

bool masked_build_forget(OP *o) {
    for (build_frame &frame : frames) {
        if (frame.released.count(o)) return true;
        frame.live.erase(o);
    }
    return false;
}

bool masked_build_keep_record(OP *o) {
    if (!releasing) return false;
    frames.back().released.insert(o);
    return true;
}

void masked_build_note_label(char *label) {
    if (masked_builds && label && frames.back().tracking) frames.back().labels.insert(label);
}

void masked_build_label_taken(char *label) {
    if (masked_builds && label)
        for (build_frame &frame : frames) frame.labels.erase(label);
}

void masked_build_drop_label(char *label) {
    if (masked_builds && label)
        for (build_frame &frame : frames) {
            if (frame.released_labels.count(label)) return;
            frame.labels.erase(label);
        }
    free_bytes(label);
}

void masked_build_adopt(OP *root) {
    if (masked_builds && root) stop_tracking_tree(root);
}

void masked_build_release() {
    if (!masked_builds) return;
    build_frame &frame = frames.back();
    // The ops nothing else points to head the unowned trees.
    std::unordered_set<OP *> owned;
    for (OP *o : frame.live) for_each_owned(o, [&](OP *kid) { owned.insert(kid); });
    std::vector<OP *> roots;
    for (OP *o : frame.live)
        if (!owned.count(o)) roots.push_back(o);
    releasing = true;
    for (OP *root : roots) op_destroy(root);
    releasing = false;
    // the memory stays until the end: the parser may still drop them
    frame.released_labels.insert(frame.labels.begin(), frame.labels.end());
    frame.labels.clear();
}

void masked_build_release_abandoned(I32 target) {
    if (frames.empty() || !frames.back().tracking) return;
    if (target < 0 || target <= frames.back().context_at_begin) masked_build_release();
}
