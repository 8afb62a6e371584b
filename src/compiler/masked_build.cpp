// Tracking of the op records a compilation under an operation mask builds,
// and their release when the mask refuses an op.
#include "compiler/masked_build.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "compiler/construct.h"
#include "compiler/optable.h"
#include "runtime/stack.h"

I32 masked_builds = 0;
bool masked_build_string_eval = false;

namespace {

// A set of op pointers with open addressing: a tracked compilation adds and
// removes one for every op it builds, which a node-based set makes costly.
class op_set {
public:
    void insert(OP *o) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        size_t i = find_slot(o);
        if (slots_[i] == o) return;
        if (!slots_[i]) ++used_;
        slots_[i] = o;
        ++count_;
    }
    void erase(OP *o) {
        if (slots_.empty()) return;
        size_t i = find_slot(o);
        if (slots_[i] != o) return;
        slots_[i] = removed();
        --count_;
    }
    template <class Visit>
    void for_each(Visit visit) const {
        for (OP *o : slots_)
            if (o && o != removed()) visit(o);
    }

private:
    static OP *removed() { return reinterpret_cast<OP *>(alignof(OP)); }
    static size_t hash(const OP *o) { return (reinterpret_cast<uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull; }
    // The slot holding `o`, or the first free one of its probe sequence
    // (a removed slot found on the way is reused).
    size_t find_slot(const OP *o) const {
        const size_t mask = slots_.size() - 1;
        size_t i = (hash(o) >> 20) & mask;
        size_t reuse = SIZE_MAX;
        for (;; i = (i + 1) & mask) {
            if (slots_[i] == o) return i;
            if (!slots_[i]) return reuse != SIZE_MAX ? reuse : i;
            if (slots_[i] == removed() && reuse == SIZE_MAX) reuse = i;
        }
    }
    void grow() {
        size_t size = 64;  // a power of two: the probe masks the hash
        while (size < count_ * 4) size *= 2;
        std::vector<OP *> old(size, nullptr);
        old.swap(slots_);
        used_ = count_ = 0;
        for (OP *o : old)
            if (o && o != removed()) insert(o);
    }
    std::vector<OP *> slots_;
    size_t used_ = 0;   // slots not free: live entries and removed marks
    size_t count_ = 0;  // live entries
};

struct build_frame {
    bool tracking = false;
    I32 context_at_begin = -1;  // the context record on top when the compilation began
    op_set live;                        // built, not freed, owned by nothing for good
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
    // The compilation of a string eval is tracked too, so that a fatal error
    // raised while it parses (a constant folded into a division by zero, a
    // declaration refused) frees what the failed compilation built instead of
    // leaving it behind once for every failing eval.
    frames.back().tracking = op_mask != nullptr || masked_build_string_eval;
    masked_build_string_eval = false;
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
    frame.live.for_each([&](OP *o) { for_each_owned(o, [&](OP *kid) { owned.insert(kid); }); });
    std::vector<OP *> roots;
    frame.live.for_each([&](OP *o) {
        if (!owned.count(o)) roots.push_back(o);
    });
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
