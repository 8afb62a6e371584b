// The pattern operators: match, substitution (with its continuation for
// computed replacements), run-time pattern compilation and split.
#include <cstring>

#include "compiler/op.h"
#include "frontend/lexer.h"
#include "regex/fbm.h"
#include "regex/regcomp.h"
#include "regex/regexec.h"
#include "runtime/pp.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/av.h"
#include "values/sv.h"
#include "values/sv_store.h"

namespace {

// Bit of a position record's state: the match that set it was empty, so
// the next repeated match must not be empty at the same place.
constexpr U8 POSITION_AFTER_EMPTY = 1;

// A new value holding exactly [s, s + len), empty included.
// A new value holding a copy of the bytes (a field, a group's text).
SV *new_string(const char *s, STRLEN len) {
    SV *sv = new_sv(len > 0 ? len : 1);
    std::memcpy(SvPVX(sv), s, len);
    SvPVX(sv)[len] = '\0';
    SvCUR(sv) = len;
    set_string_flags_only(sv);
    sv_taint_store(sv);
    return sv;
}

SV *pattern_target() {
    if (op->o_flags & OPF_EXTRA_OPERAND) return pop_value();
    SV *&topic = GvSV(underscore_glob);
    if (!topic) topic = new_sv(0);
    return topic;
}

MG *position_record(SV *sv) { return SvTYPE(sv) >= SVt_MAGICAL ? mg_find(sv, 'g') : nullptr; }

SV *studied_subject(SV *sv) { return (SvFLAGS(sv) & SVf_STUDIED) ? sv : nullptr; }

// An empty pattern stands for the last successful one.
void resolve_empty_pattern(op_pattern **pm, compiled_pattern **rx) {
    if ((!*rx || (*rx)->source_length == 0) && cur_match) {
        *pm = pmop(cur_match);
        *rx = (*pm)->pm_regex;
    }
}

void restore_multiline(void *old) { multiline_mode = old != nullptr; }

// The m and s modifiers switch multi-line matching for the duration of the
// operator; the save stack puts it back, also when the operator dies.
void apply_line_modifiers(const op_pattern *pm) {
    if (!(pm->pm_flags & (PM_LINE_ANCHORS | PM_DOT_ANY))) return;
    save_call_at_exit(restore_multiline, multiline_mode ? reinterpret_cast<void *>(1) : nullptr);
    multiline_mode = (pm->pm_flags & PM_LINE_ANCHORS) != 0;
}

bool searchable_with_table(SV *sv) { return SvTYPE(sv) == SVt_SEARCHABLE && (SvFLAGS(sv) & SVf_BM_VALID); }

// Leftmost occurrence of [little, little + len) ignoring ASCII case.
char *search_ignoring_case(char *text, char *text_end, const char *little, STRLEN len) {
    if (len == 0) return text;
    for (char *p = text; static_cast<STRLEN>(text_end - p) >= len; ++p)
        if (!bytes_differ_fold(p, little, len)) return p;
    return nullptr;
}

// The fixed-substring shortcut: where the matcher should start searching
// from `search`, or null when the pattern's fixed substring shows there is
// no match.  Keeps the substring's usefulness count.
char *fixed_shortcut(op_pattern *pm, compiled_pattern *rx, SV *target, char *search, char *string_begin,
                     char *string_end) {
    SV *fixed = pm->pm_fixed;
    if (!fixed) return search;
    char *start = search;
    const bool nocase = pm->pm_flags & PM_NOCASE;
    if (pm->pm_flags & PM_FIND_FIXED) {
        char *p;
        if (nocase && !searchable_with_table(fixed)) {
            p = search_ignoring_case(search, string_end, SvPVX(fixed), SvCUR(fixed));
        } else if (search == string_begin && studied_subject(target) && searchable_with_table(fixed)) {
            p = studied_lacks_rare(fixed) ? nullptr : studied_search(target, fixed);
        } else {
            p = bm_search(search, string_end, fixed);
        }
        if (!p) {
            ++SvBM(fixed)->search_gain;
            return nullptr;
        }
        if (rx->must_offset >= 0) {
            ++SvBM(fixed)->search_gain;
            start = p - search > rx->must_offset ? p - rx->must_offset : search;
        }
    } else if (!multiline_mode) {
        const STRLEN len = static_cast<STRLEN>(pm->pm_fixed_len);
        const bool differs = static_cast<STRLEN>(string_end - search) < len ||
                             (nocase ? bytes_differ_fold(search, SvPVX(fixed), len) != 0
                                     : memcmp(search, SvPVX(fixed), len) != 0);
        if (differs) {
            if (SvTYPE(fixed) == SVt_SEARCHABLE) ++SvBM(fixed)->search_gain;
            return nullptr;
        }
    }
    if (!rx->expensive && SvTYPE(fixed) == SVt_SEARCHABLE && --SvBM(fixed)->search_gain < 0) {
        sv_free(fixed);
        pm->pm_fixed = nullptr;
    }
    return start;
}

// A once-only pattern that has matched is re-armed by `reset` in its
// package: it joins the package's list the first time it is spent.  The
// packages of the listed ops are remembered so that an op freed later
// (code compiled by an eval string) can leave its list.
struct listed_pattern {
    OP *o;
    HV *stash;
};
listed_pattern *listed_patterns;
size_t listed_count, listed_capacity;

void note_spent(op_pattern *pm) {
    pm->pm_flags |= PM_SPENT;
    HV *stash = cur_statement ? cur_statement->st_stash : nullptr;
    if (!stash) return;
    for (OP *o = SvHV(stash)->pattern_ops; o; o = pmop(o)->pm_chain)
        if (o == pm) return;
    if (listed_count == listed_capacity) {
        listed_capacity = listed_capacity ? 2 * listed_capacity : 16;
        listed_patterns = realloc_array(listed_patterns, listed_capacity);
    }
    listed_patterns[listed_count++] = {pm, stash};
    pm->pm_chain = SvHV(stash)->pattern_ops;
    SvHV(stash)->pattern_ops = pm;
}

SV *group_value(compiled_pattern *rx, U32 n) {
    char *s = rx->group_start[n], *e = rx->group_end[n];
    // a group re-opened by a later failed iteration can start after its end
    if (!s || !e || e < s || n > rx->last_group) return sv_newmortal();
    return sv_2mortal(new_string(s, static_cast<STRLEN>(e - s)));
}

void set_position(SV *target, MG *record, I32 position, bool empty) {
    if (!record) {
        // a read-only value (a constant) takes a position too, so that a
        // scalar /g loop over it ends; the shared immortal values do not
        if (sv_is_immortal(target)) return;
        sv_magic(target, nullptr, 'g', nullptr, 0);
        record = position_record(target);
        if (!record) return;
    }
    record->len = position;
    record->mg_state = static_cast<U8>((record->mg_state & ~POSITION_AFTER_EMPTY) | (empty ? POSITION_AFTER_EMPTY : 0));
}

// Leaves the value holding only its string (numbers derived from the old
// string are stale) and runs its set callbacks.
void finish_string_store(SV *sv) {
    sv->flags = (sv->flags & ~(SVf_OK_OFF_MASK | SVf_STUDIED)) | SVf_STR | SVf_STR_PRIV;
    sv_taint_store(sv);  // an edit made in the target's own buffer is a store too
    run_set_magic(sv);
}

// Re-points the last match's group pointers from one copy of a subject to
// another of the same bytes.
void rebase_groups(compiled_pattern *rx, char *from, char *to) {
    for (U32 i = 0; i <= rx->group_count; ++i) {
        if (rx->group_start[i]) rx->group_start[i] = to + (rx->group_start[i] - from);
        if (rx->group_end[i]) rx->group_end[i] = to + (rx->group_end[i] - from);
    }
    rx->subject_begin = to + (rx->subject_begin - from);
    rx->subject_end = to + (rx->subject_end - from);
}

// The whole-subject copy a repeated scalar match made for $`, $& and $'
// (which the program uses): while the subject keeps its match position it
// has not been assigned to since, so the next match of the same pattern on
// it points into the same copy instead of copying the subject again, and a
// loop over a long string stays linear.  The subject is held so that its
// address cannot come back as another value's.
struct kept_copy {
    compiled_pattern *rx;
    SV *subject;
    STRLEN len;
    char *copy;
};
kept_copy kept{};

void forget_kept_copy() {
    SV *held = kept.subject;
    kept = kept_copy{};
    if (held) sv_free(held);
}

void remember_kept_copy(compiled_pattern *rx, SV *subject, STRLEN len) {
    if (kept.subject != subject) {
        forget_kept_copy();
        kept.subject = sv_refcnt_inc(subject);
    }
    kept.rx = rx;
    kept.len = len;
    kept.copy = rx->saved_subject;
}

// The subject's position record says the kept copy is still its value:
// storing into the subject runs its set callback, which clears the mark.
constexpr U16 POSITION_COPY_CURRENT = 1;

bool kept_copy_usable(compiled_pattern *rx, SV *subject, STRLEN len, const MG *record) {
    return record && record->len >= 0 && record->priv == POSITION_COPY_CURRENT && kept.rx == rx && kept.subject == subject && kept.len == len && kept.copy &&
           kept.copy == rx->saved_subject;
}

bool needs_force(SV *sv) { return !SvPOKp(sv) || SvREADONLY(sv) || SvTYPE(sv) == SVt_GLOB; }

}  // namespace

// ---------------------------------------------------------------- match

OP *pp_match() {
    SV *target = pattern_target();
    op_pattern *pm = pmop(op);
    const bool list = op_in_list_context();
    STRLEN len = 0;
    char *s = SvPV(target, &len);
    if (!s) return die_op("panic: do_match");
    if (pm->pm_flags & PM_SPENT) {
        if (!list) push_with_room(&sv_no);
        return op->o_next;
    }
    compiled_pattern *rx = pm->pm_regex;
    resolve_empty_pattern(&pm, &rx);
    if (!rx) return die_op("panic: do_match");

    char *const string_end = s + len;
    const bool global = pm->pm_flags & PM_ALL_MATCHES;
    I32 from = -1, to = -1;  // the previous match of a repeated search
    I32 min_end = 0;
    MG *record = global ? position_record(target) : nullptr;
    if (record && record->len >= 0) {
        from = to = record->len > static_cast<I32>(len) ? static_cast<I32>(len) : record->len;
        min_end = (record->mg_state & POSITION_AFTER_EMPTY) ? 1 : 0;
    }
    const bool scalar = !list || (!global && rx->group_count == 0);
    const bool list_global = !scalar && global;
    bool matched_any = false;
    const I32 saved_scope = save_index;
    apply_line_modifiers(pm);
    bool first = true;

    for (;;) {
        char *search = s;
        if (global && from >= 0) {
            search = s + to;
            if (search > string_end) break;
            if (!first) min_end = to == from ? 1 : 0;
        }
        first = false;
        char *start = fixed_shortcut(pm, rx, target, search, s, string_end);
        if (!start) break;
        // A list of every match copies the match variables' text once,
        // after the last match.
        const bool reuse = scalar && global && saw_match_vars && kept_copy_usable(rx, target, len, record);
        if (!pattern_exec(rx, start, string_end, s, min_end, studied_subject(target), list_global || reuse)) break;
        if (reuse) rebase_groups(rx, s, kept.copy);
        const bool remember = !reuse && scalar && global && saw_match_vars && rx->saved_subject;
        matched_any = true;
        cur_match = pm;
        if (pm->pm_flags & PM_ONE_SHOT) note_spent(pm);
        from = match_start_offset;
        to = match_end_offset;
        if (scalar) {
            if (global) {
                set_position(target, record, to, from == to);
                if (remember && (record = position_record(target))) {
                    remember_kept_copy(rx, target, len);
                    record->priv = POSITION_COPY_CURRENT;
                }
            }
            leave_scope(saved_scope);
            push_with_room(&sv_yes);
            return op->o_next;
        }
        const U32 groups = rx->group_count;
        extend_stack(static_cast<IV>(groups) + 1);
        if (global && groups == 0) {
            push_value(sv_2mortal(new_string(s + from, static_cast<STRLEN>(to - from))));
        } else {
            for (U32 i = 1; i <= groups; ++i) push_value(group_value(rx, i));
        }
        if (!global) {
            leave_scope(saved_scope);
            return op->o_next;
        }
        if (from == to) ++to;
        min_end = 0;
    }
    if (list_global && matched_any && (rx->group_count > 0 || saw_match_vars)) pattern_keep_subject(rx);
    if (global && record && !(pm->pm_flags & PM_KEEP_POSITION)) record->len = -1;
    leave_scope(saved_scope);
    if (scalar) push_with_room(&sv_no);
    return op->o_next;
}

// ---------------------------------------------------------------- substitution

namespace {

// The private copy a computed-replacement substitution matches in: the
// replacement code may change the target freely.  When the copy goes (at
// the end, or when the replacement dies), the match variables that still
// point into it get a copy of their own first.
struct subst_copy {
    compiled_pattern *rx;
    char *text;
    size_t len;
};

void release_subst_copy(void *argument) {
    subst_copy *copy = static_cast<subst_copy *>(argument);
    compiled_pattern *rx = copy->rx;
    char *begin = rx->subject_begin;
    if (begin && begin >= copy->text && begin <= copy->text + copy->len) {
        if (rx->group_count > 0 || saw_match_vars) {
            pattern_keep_subject(rx);
        } else {
            for (U32 i = 0; i <= rx->group_count; ++i) rx->group_start[i] = rx->group_end[i] = nullptr;
            rx->subject_begin = rx->subject_end = nullptr;
        }
    }
    free_bytes(copy->text);
    free_bytes(copy);
}

// Gives the target the substituted string.
void install_result(SV *target, SV *result) {
    sv_setpvn(target, SvPVX(result), SvCUR(result));
    finish_string_store(target);
}

// Match variables must not point into the target's old string once it is
// replaced.
void keep_match_variables(compiled_pattern *rx) {
    if (rx->group_count > 0 || saw_match_vars) pattern_keep_subject(rx);
}

OP *return_count(I32 count, I32 saved_scope) {
    leave_scope(saved_scope);
    push_with_room(sv_2mortal(newSViv(count)));
    return op->o_next;
}

OP *return_false(I32 saved_scope) {
    leave_scope(saved_scope);
    push_with_room(&sv_no);
    return op->o_next;
}

// More replacements than this in a subject of `len` bytes is a loop; the
// count saturates for subjects beyond the 32-bit range.
I32 substitution_limit(STRLEN len) {
    return len > static_cast<STRLEN>(INT32_MAX - 10) ? INT32_MAX : static_cast<I32>(len) + 10;
}

// In-place editing for a constant replacement no longer than any match:
// the string never grows, so the edits are made in its own buffer.
OP *subst_in_place(SV *target, compiled_pattern *rx, const char *repl, STRLEN clen, bool once, I32 saved_scope) {
    char *orig = SvPVX(target);
    char *end = orig + SvCUR(target);
    SvFLAGS(target) &= ~SVf_STUDIED;
    char *m = rx->group_start[0], *d = rx->group_end[0];
    if (once) {
        const STRLEN head = static_cast<STRLEN>(m - orig), tail = static_cast<STRLEN>(end - d);
        if (head > tail) {
            memmove(m, repl, clen);
            memmove(m + clen, d, tail);
            SvCUR(target) = head + clen + tail;
            SvPVX(target)[SvCUR(target)] = '\0';
        } else {
            char *put = d - clen;
            memmove(put - head, orig, head);
            memmove(put, repl, clen);
            sv_chop(target, put - head);
        }
        finish_string_store(target);
        leave_scope(saved_scope);
        push_with_room(&sv_yes);
        return op->o_next;
    }
    const I32 limit = substitution_limit(static_cast<STRLEN>(end - orig));
    char *write = m;  // nothing before the first match moves
    char *s = m;
    char before_s = m > orig ? m[-1] : '\n';  // original byte before s
    I32 count = 0;
    for (;;) {
        if (count > limit) return die_op("Substitution loop");
        m = rx->group_start[0];
        char *e = rx->group_end[0];
        // The next search starts at e and looks at the byte before it,
        // which this edit may overwrite: remember the original.
        const char before_e = e == orig ? '\n' : e - 1 >= write ? e[-1] : before_s;
        if (write != s) memmove(write, s, static_cast<size_t>(m - s));
        write += m - s;
        memmove(write, repl, clen);
        write += clen;
        s = e;
        before_s = before_e;
        ++count;
        if (!pattern_exec_after(rx, s, end, orig, m == e ? 1 : 0, 1, before_s)) break;
    }
    if (write != s) memmove(write, s, static_cast<size_t>(end - s));
    write += end - s;
    *write = '\0';
    SvCUR(target) = static_cast<STRLEN>(write - orig);
    finish_string_store(target);
    return return_count(count, saved_scope);
}

}  // namespace

OP *pp_subst() {
    op_pattern *const own = pmop(op);
    SV *repl_value = (own->pm_flags & PM_CONST_REPL) ? pop_value() : nullptr;
    SV *target = pattern_target();
    const I32 saved_scope = save_index;
    bool force = needs_force(target);

    for (;;) {
        STRLEN len = 0;
        char *orig = SvPV(target, &len);
        if (!orig) return die_op("panic: do_subst");
        char *const end = orig + len;
        const I32 limit = substitution_limit(len);
        op_pattern *pm = own;
        compiled_pattern *rx = pm->pm_regex;
        resolve_empty_pattern(&pm, &rx);
        if (!rx) return die_op("panic: do_subst");
        apply_line_modifiers(pm);

        char *s = fixed_shortcut(pm, rx, target, orig, orig, end);
        if (!s) return return_false(saved_scope);
        const bool once = !(pm->pm_flags & PM_ALL_MATCHES);
        if (!pattern_exec(rx, s, end, orig, 0, studied_subject(target), 1)) return return_false(saved_scope);
        if (force) {
            // the first match decides: a read-only target fails only now
            leave_scope(saved_scope);
            sv_force_string(target, nullptr);
            force = false;
            continue;
        }
        cur_match = pm;

        if (repl_value) {
            // the replacement may be the target itself: take its bytes first
            SV *repl = repl_value == target ? sv_2mortal(newSVsv(repl_value)) : repl_value;
            STRLEN clen = 0;
            const char *rp = SvPV(repl, &clen);
            if (!rp) rp = "";
            if (static_cast<I32>(clen) <= rx->min_length && rx->group_count == 0 && !saw_match_vars &&
                !SvGMAGICAL(target))
                return subst_in_place(target, rx, rp, clen, once, saved_scope);
            SvFLAGS(target) &= ~SVf_STUDIED;
            SV *result = sv_2mortal(new_string(orig, static_cast<STRLEN>(s - orig)));
            sv_grow(result, len + 1);
            I32 count = 0;
            for (;;) {
                if (count > limit) return die_op("Substitution loop");
                char *m = rx->group_start[0], *e = rx->group_end[0];
                sv_catpvn(result, s, static_cast<STRLEN>(m - s));
                sv_catpvn(result, rp, clen);
                s = e;
                ++count;
                if (once || !pattern_exec(rx, s, end, orig, m == e ? 1 : 0, nullptr, 1)) break;
            }
            sv_catpvn(result, s, static_cast<STRLEN>(end - s));
            keep_match_variables(rx);
            install_result(target, result);
            return return_count(count, saved_scope);
        }

        // A computed replacement: the match loop continues in substcont,
        // over a private copy of the subject.
        subst_copy *copy = alloc_array<subst_copy>(1);
        copy->rx = rx;
        copy->len = len;
        copy->text = static_cast<char *>(alloc_bytes(len + 1));
        memcpy(copy->text, orig, len);
        copy->text[len] = '\0';
        save_call_at_exit(release_subst_copy, copy);
        rebase_groups(rx, orig, copy->text);
        SV *result = new_string(copy->text, static_cast<STRLEN>(s - orig));
        save_free_value(result);
        sv_grow(result, len + 1);
        CONTEXT *cx = push_context(CXt_SUBST, stack_sp, op_call_want(op));
        cx->subst.iterations = 0;
        cx->subst.iteration_limit = limit;
        cx->subst.safe_base = true;
        cx->subst.once = once;
        cx->subst.save_index_at_entry = saved_scope;
        cx->subst.original_start = copy->text;
        cx->subst.match_start = copy->text;
        cx->subst.target = target;
        cx->subst.destination = result;
        cx->subst.position = copy->text + (s - orig);
        cx->subst.string_end = copy->text + len;
        cx->subst.pattern = rx;
        return own->pm_repl_root;
    }
}

OP *pp_substcont() {
    CONTEXT *cx = &context_stack[context_index];
    context_subst &sc = cx->subst;
    compiled_pattern *rx = sc.pattern;
    OP *subst_op = logop(op)->o_other;
    const I32 n = sc.iterations++;
    if (n > 0) {
        if (n + 1 > sc.iteration_limit) return die_op("Substitution loop");
        SV *value = pop_value();
        STRLEN vlen = 0;
        const char *v = SvPV(value, &vlen);
        if (v) sv_catpvn(sc.destination, v, vlen);
        const bool empty = sc.match_start == sc.position;
        if (sc.once || !pattern_exec(rx, sc.position, sc.string_end, sc.original_start, empty ? 1 : 0, nullptr, 1)) {
            sv_catpvn(sc.destination, sc.position, static_cast<STRLEN>(sc.string_end - sc.position));
            SV *target = sc.target;
            install_result(target, sc.destination);
            const I32 count = sc.iterations - 1;
            const I32 saved_scope = sc.save_index_at_entry;
            stack_sp = stack_base + cx->base_sp;
            pop_context();
            leave_scope(saved_scope);
            push_with_room(sv_2mortal(newSViv(count)));
            return subst_op->o_next;
        }
    }
    char *m = rx->group_start[0];
    sv_catpvn(sc.destination, sc.position, static_cast<STRLEN>(m - sc.position));
    sc.match_start = m;
    sc.position = rx->group_end[0];
    if (pmop(subst_op)->pm_regex == rx) cur_match = subst_op;
    return pmop(subst_op)->pm_repl_start;
}

// ---------------------------------------------------------------- run-time patterns

OP *pp_regcomp() {
    SV *text = pop_value();
    op_pattern *pm = pmop(logop(op)->o_other);
    STRLEN len = 0;
    const char *t = SvPV(text, &len);
    if (!t) t = "";
    compiled_pattern *rx = pm->pm_regex;
    const bool same = rx && rx->source && static_cast<STRLEN>(rx->source_length) == len && memcmp(rx->source, t, len) == 0;
    if (!same) {
        if (rx) {
            if (kept.rx == rx) forget_kept_copy();
            pm->pm_regex = nullptr;
            pattern_free(rx);
        }
        pm->pm_flags = pm->pm_source_flags;
        pm->pm_regex = pattern_compile(t, t + len, pm);
        rx = pm->pm_regex;
    }
    op_pattern *chosen = pm;
    if ((!rx || rx->source_length == 0) && cur_match) {
        chosen = pmop(cur_match);
    } else if (len == 3 && memcmp(t, "\\s+", 3) == 0) {
        pm->pm_flags |= PM_SPLIT_SPACE;
    }
    if (chosen->pm_flags & PM_COMPILE_ONCE) {
        chosen->pm_flags &= ~PM_DYNAMIC;
        pattern_hoist_fixed(chosen);
        // compiled for good: the expression is not evaluated again
        OP *before = unop(op)->o_first;
        if (before && before->o_type == OP_REGCMAYBE) before->o_next = op->o_next;
    }
    return op->o_next;
}

OP *pp_regcmaybe() { return op->o_next; }

// ---------------------------------------------------------------- split

namespace {

// Where split's fields go: onto the stack as temporaries, or straight into
// a destination array.  An element that only the array holds is plain
// storage nobody else can see, so it takes the new field in place and
// keeps its buffer; -a splits every line into @F this way without
// allocating.
class field_sink {
public:
    explicit field_sink(AV *array)
        : array_(array), reusable_(array && !SvRMAGICAL(array) ? SvAV(array)->fill + 1 : 0) {}
    void add(const char *s, STRLEN len) {
        if (SV *slot = reusable_slot()) {
            if (SvTYPE(slot) >= SVt_STR && !(slot->flags & SVf_OFFSET) && SvLEN(slot) > len) {
                // the old field's buffer has room: copy straight into it
                std::memcpy(SvPVX(slot), s, len);
                SvPVX(slot)[len] = '\0';
                SvCUR(slot) = len;
                set_string_flags_only(slot);
                sv_taint_store(slot);
            } else {
                sv_setpvn(slot, s, len);
            }
            ++count_;
            return;
        }
        store(new_string(s, len));
    }
    void add_undefined() {
        if (SV *slot = reusable_slot()) {
            sv_setsv(slot, &sv_undef);
            ++count_;
            return;
        }
        store(new_sv(0));
    }
    IV count() const { return count_; }
    // Drops trailing fields that are empty or undefined.
    void trim_empty_tail() {
        while (count_ > 0) {
            SV *last = array_ ? *av_fetch(array_, static_cast<I32>(count_ - 1), 0) : *stack_sp;
            if (SvOK(last) && sv_len(last) > 0) break;
            if (!array_) --stack_sp;
            --count_;
        }
        finish();
    }
    // Cuts the destination array to the fields stored.
    void finish() {
        if (array_ && av_len(array_) + 1 > count_) av_fill(array_, static_cast<I32>(count_ - 1));
    }

private:
    static bool privately_held(SV *sv) {
        return sv != &sv_undef && SvREFCNT(sv) == 1 && !SvMAGICAL(sv) && !SvREADONLY(sv) && !SvOBJECT(sv) &&
               !SvROK(sv) && SvTYPE(sv) <= SVt_MAGICAL;
    }
    SV *reusable_slot() {
        if (count_ >= reusable_) return nullptr;
        SV *slot = SvAV(array_)->array[count_];
        return privately_held(slot) ? slot : nullptr;
    }
    void store(SV *sv) {
        if (!array_) {
            push_with_room(sv_2mortal(sv));
        } else if (count_ < reusable_) {
            av_store(array_, static_cast<I32>(count_), sv);
        } else {
            av_push(array_, sv);
        }
        ++count_;
    }
    AV *array_;
    IV reusable_;
    IV count_ = 0;
};

// The byte a pattern written as that one ordinary character matches, or -1.
int single_byte_literal(const compiled_pattern *rx) {
    if (rx->source_length != 1 || rx->group_count != 0 || rx->folds_case) return -1;
    const unsigned char c = static_cast<unsigned char>(rx->source[0]);
    // metacharacters, and what /x would skip
    if (c == 0 || std::strchr("\\^$.|?*+()[]{} #\t\n\r\f\v", c)) return -1;
    return c;
}

bool holds_element(AV *array, SV *sv) {
    if (SvRMAGICAL(array)) return true;
    const xpvav *body = SvAV(array);
    for (IV i = 0; i <= body->fill; ++i)
        if (body->array[i] == sv) return true;
    return false;
}

}  // namespace

OP *pp_split() {
    const IV limit = SvIV(pop_value());
    SV *string = pop_value();
    op_pattern *pm = pmop(reinterpret_cast<OP *>(pop_value()));
    const bool list = op_in_list_context();
    STRLEN len = 0;
    char *s = SvPV(string, &len);
    if (!s) return die_op("panic: do_split");
    compiled_pattern *rx = pm->pm_regex;
    if (!rx) return die_op("panic: do_split");
    IV limit_max = static_cast<IV>(len) + 10;
    const I32 saved_scope = save_index;

    AV *array = nullptr;
    if (pm->pm_repl_root) {
        GV *gv = reinterpret_cast<GV *>(pm->pm_repl_root);
        if (!GvAV(gv)) GvAV(gv) = newAV();
        array = GvAV(gv);
    } else if (!list) {
        if (!GvAV(underscore_glob)) GvAV(underscore_glob) = newAV();
        array = GvAV(underscore_glob);
    }
    // a split assigned straight to an array always fills it (the flag that
    // says so is not among the pattern's source flags, which a run-time
    // pattern's recompilation restores)
    const bool into_array = array && (!list || (pm->pm_flags & PM_ONE_SHOT) || pm->pm_repl_root);
    if (into_array && holds_element(array, string)) {
        // the fields are about to overwrite the subject
        char *copy = static_cast<char *>(alloc_bytes(len + 1));
        memcpy(copy, s, len);
        copy[len] = '\0';
        save_free_bytes(copy);
        s = copy;
    }
    if (into_array) {
        av_make_owning(array);
        if (SvRMAGICAL(array) || SvREADONLY(array)) av_clear(array);
    } else {
        array = nullptr;
    }
    char *const orig = s;
    char *const end = s + len;
    if (pm->pm_flags & PM_SKIP_LEADING)
        while (s < end && rx_is_space(static_cast<U8>(*s))) ++s;
    apply_line_modifiers(pm);

    field_sink fields(array);
    // a negative limit keeps trailing empty fields; it caps nothing
    IV remaining = limit > 0 ? limit : limit_max + 2;
    if (pm->pm_flags & PM_SPLIT_SPACE) {
        while (--remaining) {
            char *m = s;
            while (m < end && !rx_is_space(static_cast<U8>(*m))) ++m;
            if (m >= end) break;
            fields.add(s, static_cast<STRLEN>(m - s));
            s = m + 1;
            while (s < end && rx_is_space(static_cast<U8>(*s))) ++s;
        }
    } else if (rx->source_length == 1 && rx->source[0] == '^') {
        while (--remaining) {
            char *nl = static_cast<char *>(memchr(s, '\n', static_cast<size_t>(end - s)));
            if (!nl || nl + 1 >= end) break;
            fields.add(s, static_cast<STRLEN>(nl + 1 - s));
            s = nl + 1;
        }
    } else if (const int separator = single_byte_literal(rx); separator >= 0) {
        // a plain one-byte separator such as /,/ is found with memchr
        while (s < end && --remaining) {
            char *m = static_cast<char *>(memchr(s, separator, static_cast<size_t>(end - s)));
            if (!m) break;
            fields.add(s, static_cast<STRLEN>(m - s));
            s = m + 1;
        }
    } else {
        const U32 groups = rx->group_count;
        limit_max += static_cast<IV>(end - s) * static_cast<IV>(groups);
        while (s < end && --remaining) {
            if (!pattern_exec(rx, s, end, orig, 1, nullptr, 1)) break;
            char *m = rx->group_start[0];
            fields.add(s, static_cast<STRLEN>(m - s));
            for (U32 i = 1; i <= groups; ++i) {
                char *gs = rx->group_start[i], *ge = rx->group_end[i];
                if (gs && ge && ge >= gs && i <= rx->last_group) fields.add(gs, static_cast<STRLEN>(ge - gs));
                else fields.add_undefined();
            }
            s = rx->group_end[0];
        }
    }
    if (fields.count() > limit_max) return die_op("Split loop");
    if (s < end || (fields.count() > 0 && limit != 0)) {
        fields.add(s, static_cast<STRLEN>(end - s));
    } else if (limit == 0) {
        fields.trim_empty_tail();
    }
    fields.finish();
    leave_scope(saved_scope);
    const IV count = fields.count();
    if (array) {
        if (list) {
            extend_stack(count);
            for (IV i = 0; i < count; ++i) {
                SV **slot = av_fetch(array, static_cast<I32>(i), 0);
                push_value(slot ? *slot : &sv_undef);
            }
            return op->o_next;
        }
    } else if (list) {
        return op->o_next;
    }
    if (count == 0 && pm->pm_repl_root) {
        push_with_room(&sv_undef);
        return op->o_next;
    }
    SV *result = op_target();
    sv_setiv(result, count);
    push_with_room(result);
    return op->o_next;
}

void pattern_op_released(OP *o) {
    if (cur_match == o) cur_match = nullptr;
    if (kept.rx && kept.rx == pmop(o)->pm_regex) forget_kept_copy();
    for (size_t i = 0; i < listed_count; ++i) {
        if (listed_patterns[i].o != o) continue;
        for (OP **link = &SvHV(listed_patterns[i].stash)->pattern_ops; *link; link = &pmop(*link)->pm_chain) {
            if (*link == o) {
                *link = pmop(o)->pm_chain;
                break;
            }
        }
        listed_patterns[i] = listed_patterns[--listed_count];
        return;
    }
}
