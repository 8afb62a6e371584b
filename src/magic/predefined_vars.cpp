// The special variables: get, set and length callbacks of the '\0' magic
// that punctuation and control variables carry, keyed by the first byte
// of the variable's name.
#include "magic/predefined_vars.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "compiler/op.h"
#include "base/diag.h"
#include "driver/interp.h"
#include "driver/switches.h"
#include "io/handle_access.h"
#include "io/handles.h"
#include "io/process.h"
#include "io/record_io.h"
#include "magic/mg.h"
#include "regex/fbm.h"
#include "regex/regcomp.h"
#include "runtime/save.h"
#include "symbols/gv.h"
#include "values/sv.h"

// Turns reads and writes of the punctuation and control variables into reads and writes of
// interpreter state. predefined_vars_init puts three callbacks into vtbl_special, and each
// switches on the first byte of the record's ptr. special_get fills the value from the state,
// special_set carries an assigned value back into it, and special_length answers from the state or
// falls back on special_get. Format and paging variables follow default_output and match variables
// follow cur_match, so one name can read differently as those change.
SV *format_accumulator_value = nullptr;
I32 special_debug_flags = 0;
I32 delayed_identity_changes = 0;
OP *debugger_saved_match = nullptr;
char *format_line_break_characters = nullptr;

SV *new_accumulator() {
    SV *sv = new_sv(0);
    sv_upgrade(sv, SVt_FORMAT);
    sv_setpvn(sv, "", 0);
    return sv;
}

// Created on first use, by a read as well as by an assignment, and then kept. Callers get the
// shared value itself with no count added, so they must not free it.
SV *body_accumulator() {
    if (!format_accumulator_value) format_accumulator_value = new_accumulator();
    return format_accumulator_value;
}

namespace {

// Size of the area rewrite_argument_area may write to; 0 means not measured yet. It has to be
// remembered, because a short $0 clears process_argv from entry 1 on and the area could not be
// measured again.
size_t argument_area_length = 0;

// The I/O value of the default output handle, or null.
xpvio *default_output_io() {
    GV *gv = default_output;
    // Each test guards the access after it, and the result may be null at any step, so users of
    // the handle check it first.
    if (!gv || SvTYPE(gv) != SVt_GLOB || !GvGP(gv) || !GvIO(gv)) return nullptr;
    return SvIO(GvIO(gv));
}

compiled_pattern *current_pattern() {
    return cur_match ? pmop(cur_match)->pm_regex : nullptr;
}

// The bytes of group n of the current match, or false when unset.
bool group_text(U32 n, const char **start, size_t *len) {
    compiled_pattern *rx = current_pattern();
    // Both bounds are tested before n indexes the arrays. An unset group yields false, while a
    // group that matched the empty string yields true with length 0.
    if (!rx || n > rx->last_group || n > rx->group_count) return false;
    char *s = rx->group_start[n], *e = rx->group_end[n];
    if (!s || !e || e < s) return false;
    *start = s;
    *len = static_cast<size_t>(e - s);
    return true;
}

// The match variable a name stands for: group number, or -1 for $`, -2
// for $', -3 when the name is not a match variable.
long match_group_of(const char *name) {
    switch (name[0]) {
    case '&': return 0;
    case '`': return -1;
    case '\'': return -2;
    case '+': {
        compiled_pattern *rx = current_pattern();
        return rx ? static_cast<long>(rx->last_group) : 0;
    }
    default:
        // The whole name is parsed, not just its first byte: "12" gives group 12.
        if (name[0] >= '1' && name[0] <= '9') return strtol(name, nullptr, 10);
        return -3;
    }
}

// Expects a name that match_group_of knows; the callers' case labels ensure that. Any other
// negative result than -1 is taken as $', the text from the end of group 0 to the end of the
// subject.
bool match_text(const char *name, const char **start, size_t *len) {
    long group = match_group_of(name);
    compiled_pattern *rx = current_pattern();
    if (group >= 0) return group_text(static_cast<U32>(group), start, len);
    if (!rx || !rx->group_start[0] || !rx->group_end[0]) return false;
    if (group == -1) {
        *start = rx->subject_begin;
        *len = static_cast<size_t>(rx->group_start[0] - rx->subject_begin);
        return true;
    }
    *start = rx->group_end[0];
    *len = static_cast<size_t>(rx->subject_end - rx->group_end[0]);
    return true;
}

void set_text(SV *sv, const char *text, size_t len) { sv_setpvn(sv, text ? text : "", text ? len : 0); }
// Undefined means that neither a public nor a private validity flag is left; the stored body is
// not touched.
void set_undefined(SV *sv) { sv->flags &= ~(SVf_PUBLIC_OK | SVf_PRIVATE_OK); }

// The unqualified name of the default output glob's effective glob.
const char *default_output_name() {
    GV *gv = default_output;
    if (!gv || !GvGP(gv)) return "";
    GV *effective = GvEGV(gv) ? GvEGV(gv) : gv;
    return GvNAME(effective);
}

void replace_string(char *&slot, SV *sv) {
    free_bytes(slot);
    slot = SvOK(sv) ? dup_string(SvPV_nolen(sv)) : nullptr;
}

// The length is kept beside the bytes, so a separator may contain NUL bytes. Unlike
// replace_string, an undefined value gives an empty string of length 0, not null.
void replace_bytes(char *&slot, STRLEN &length, SV *sv) {
    free_bytes(slot);
    STRLEN len = 0;
    const char *bytes = SvOK(sv) ? SvPV(sv, &len) : "";
    slot = dup_string_n(bytes, len);
    length = len;
}

// $0: the new name is written into the area the process arguments (and
// the environment right after them) occupy, never beyond it.
void rewrite_argument_area(SV *sv) {
    if (!process_argv || !process_argv[0]) return;
    // An argument extends the area if it starts right after the NUL of the one before. With "ab"
    // at offset 0, "-w" at 3 and "x" at 6, end moves from 2 to 5 to 7, giving 7 bytes; the last
    // NUL is not counted.
    if (argument_area_length == 0) {
        char *start = process_argv[0];
        char *end = start + strlen(start);
        for (int i = 1; i < process_argc; ++i)
            if (process_argv[i] == end + 1) end = process_argv[i] + strlen(process_argv[i]);
        if (process_environ && process_environ[0] == end + 1) {
            env_set("NoNeSuCh", "1");
            env_set("NoNeSuCh", nullptr);
            for (char **entry = process_environ; *entry; ++entry)
                if (*entry == end + 1) end = *entry + strlen(*entry);
        }
        argument_area_length = static_cast<size_t>(end - start);
    }
    STRLEN len;
    const char *text = SvPV(sv, &len);
    char *area = process_argv[0];
    // A name that fills the area is cut to fit, and the variable's own value is cut with it. The
    // NUL just past the area is left alone and ends the string.
    if (len >= argument_area_length) {
        SvCUR(sv) = argument_area_length;
        SvPVX(sv)[argument_area_length] = '\0';
        memcpy(area, SvPVX(sv), argument_area_length);
        return;
    }
    memcpy(area, text, len);
    area[len] = '\0';
    // Blanks wipe what is left of the old arguments. With an area of 7 and the name "abc", bytes 0
    // to 2 hold the name, 3 the NUL and 4 to 6 blanks.
    memset(area + len + 1, ' ', argument_area_length - len - 1);
    // These pointers led into the area just overwritten, so they no longer name arguments; entry 0
    // still marks its start.
    for (int i = 1; i < process_argc; ++i) process_argv[i] = nullptr;
}

void refresh_credentials() {
    real_uid = static_cast<int>(getuid());
    effective_uid = static_cast<int>(geteuid());
    real_gid = static_cast<int>(getgid());
    effective_gid = static_cast<int>(getegid());
}

// Outside a list assignment, an id can be set to the value its partner has (real and effective are
// partners); another value croaks. With real uid 1000 and effective uid 1001, $> = 1000 goes on to
// setuid(1000), while $> = 1002 dies with the seteuid text.
void set_identity(char which, IV value) {
    static const struct {
        char name;
        int bit;
        const char *failure;
    } rules[] = {{'<', 1, "setruid() not implemented"},
                 {'>', 2, "seteuid() not implemented"},
                 {'(', 0x10, "setrgid() not implemented"},
                 {')', 0x20, "setegid() not implemented"}};
    for (const auto &rule : rules) {
        if (rule.name != which) continue;
        int id = static_cast<int>(value);
        int *mine = which == '<' ? &real_uid : which == '>' ? &effective_uid : which == '(' ? &real_gid : &effective_gid;
        int other = which == '<' ? effective_uid : which == '>' ? real_uid : which == '(' ? effective_gid : real_gid;
        *mine = id;
        // While changes are being collected, the cached id and its bit are recorded and no system
        // call is made here. Assigning both $< and $> adds bits 1 and 2.
        if (delayed_identity_changes) {
            delayed_identity_changes |= rule.bit;
            return;
        }
        if (id != other) {
            // The cached id already holds the refused value, so the real ones must be read back
            // before croak leaves the function.
            refresh_credentials();
            croak("%s", rule.failure);
        }
        int failed = (which == '<' || which == '>') ? setuid(static_cast<uid_t>(id)) : setgid(static_cast<gid_t>(id));
        (void)failed;
        // The variables show what the system reports after the call, not what was asked for.
        refresh_credentials();
        // Ids that still differ turn taint checks on, except when the real uid is 0. Nothing in
        // this function turns them off again.
        if (real_uid != 0 && (real_uid != effective_uid || real_gid != effective_gid)) tainting = true;
        return;
    }
}

// ---------------------------------------------------------------- the callbacks

int special_get(SV *sv, MG *mg) {
    const char *name = mg->ptr ? mg->ptr : "";
    xpvio *out = default_output_io();
    const char *text;
    size_t len;
    switch (name[0]) {
    case '\001':  // $^A
        sv_setsv(sv, body_accumulator());
        break;
    case '\004': sv_setiv(sv, special_debug_flags & 0x7FFF); break;  // $^D
    case '\005':  // $^E
    case '!': {
        // The calls below may change errno, so it is saved first and put back last; reading $!
        // must not disturb it.
        int error = errno;
        sv_setnv(sv, static_cast<NV>(error));
        sv_setpv(sv, error ? strerror(error) : "");
        // The value is both text and number. The number and its flags are written again after the
        // string store, so error 2 reads as 2 in arithmetic and as its message in a string.
        SvNVX(sv) = static_cast<NV>(error);
        sv->flags |= SVf_NUM | SVf_NUM_PRIV;
        errno = error;
        break;
    }
    case '\006': sv_setiv(sv, max_system_fd); break;                 // $^F
    case '\010': sv_setiv(sv, compile_hints); break;                 // $^H
    case '\011':                                                      // $^I
        if (inplace_extension) sv_setpv(sv, inplace_extension);
        else set_undefined(sv);
        break;
    case '\017': sv_setpv(sv, os_name ? os_name : ""); break;        // $^O
    case '\020': sv_setiv(sv, debugger_on); break;                   // $^P
    case '\024': sv_setiv(sv, start_time); break;                    // $^T
    case '\027': sv_setiv(sv, dowarn ? 1 : 0); break;                // $^W
    case '#':
        if (numeric_output_format) sv_setpv(sv, numeric_output_format);
        else set_undefined(sv);
        break;
    case '%':
        // Without an output handle the value stays as it was; $- and $= behave the same way.
        if (out) sv_setiv(sv, out->page);
        break;
    case '-':
        if (out) sv_setiv(sv, out->page_lines_left);
        break;
    case '=':
        if (out) sv_setiv(sv, out->page_length);
        break;
    case '^':
        if (out && out->top_format_name) {
            sv_setpv(sv, out->top_format_name);
        } else {
            // With no top format chosen, the name is built from the handle: STDOUT gives
            // STDOUT_TOP.
            sv_setpv(sv, default_output_name());
            sv_catpv(sv, "_TOP");
        }
        break;
    case '~':
        if (out && out->format_name) sv_setpv(sv, out->format_name);
        else sv_setpv(sv, default_output_name());
        break;
    case '|': sv_setiv(sv, out && (out->handle_flags & IOf_FLUSH) ? 1 : 0); break;
    case '&': case '`': case '\'': case '+':
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        if (match_text(name, &text, &len)) {
            set_text(sv, text, len);
            // Text taken from a match loses the taint mark the variable may carry from an earlier
            // store.
            if (tainting) sv_unmagic(sv, 't');
        } else {
            set_undefined(sv);
        }
        break;
    case '(': sv_setpv(sv, std::to_string(real_gid).c_str()); break;
    case ')': sv_setpv(sv, std::to_string(effective_gid).c_str()); break;
    case ',': set_text(sv, output_field_separator, output_field_separator_length); break;
    case '\\': set_text(sv, output_record_separator, output_record_separator_length); break;
    case '.':
        if (IO *io = last_read_handle()) sv_setiv(sv, SvIO(io)->lines);
        break;
    case '<': sv_setiv(sv, real_uid); break;
    case '>': sv_setiv(sv, effective_uid); break;
    case '?': sv_setiv(sv, exit_status & 0xFFFF); break;
    case '[': sv_setiv(sv, cur_statement ? cur_statement->st_index_base : 0); break;
    // $0, $*, $/ and $: have a case in special_set but none here, so reading them gives what the
    // value already holds.
    default: break;
    }
    return 0;
}

int special_set(SV *sv, MG *mg) {
    const char *name = mg->ptr ? mg->ptr : "";
    xpvio *out = default_output_io();
    switch (name[0]) {
    case '\001':
        sv_setsv(body_accumulator(), sv);
        break;
    // The top bit is added on each store and masked off by special_get: assigning 5 stores
    // 0x80000005 and reads back as 5.
    case '\004': special_debug_flags = static_cast<I32>(sv_2iv(sv) | 0x80000000); break;
    case '\005':
    case '!': errno = static_cast<int>(sv_2iv(sv)); break;
    case '\006': max_system_fd = static_cast<int>(sv_2iv(sv)); break;
    case '\010': compile_hints = static_cast<int>(sv_2iv(sv)); break;
    case '\011': replace_string(inplace_extension, sv); break;
    case '\017': {
        char *copy = SvOK(sv) ? dup_string(SvPV_nolen(sv)) : nullptr;
        os_name = copy;  // the start-up name is static text: not freed
        break;
    }
    case '\020': {
        int value = static_cast<int>(sv_2iv(sv));
        // Changing a nonzero flag saves the current match, and changing it from 0 brings the saved
        // match back. Assigning the same number touches neither.
        if (value != debugger_on) {
            if (debugger_on) debugger_saved_match = cur_match;
            else cur_match = debugger_saved_match;
        }
        debugger_on = value;
        break;
    }
    case '\024': start_time = sv_2iv(sv); break;
    case '\027': dowarn = sv_2iv(sv) != 0; break;
    case '#': replace_string(numeric_output_format, sv); break;
    case '%':
        if (out) out->page = sv_2iv(sv);
        break;
    case '*': multiline_mode = sv_2iv(sv) != 0; break;
    case ',': replace_bytes(output_field_separator, output_field_separator_length, sv); break;
    case '\\': replace_bytes(output_record_separator, output_record_separator_length, sv); break;
    case '-':
        if (out) {
            IV lines = sv_2iv(sv);
            out->page_lines_left = lines < 0 ? 0 : lines;
        }
        break;
    case '.':
        // When local_phase is 1, the handle that $. refers to is saved instead of a line count
        // being stored. Otherwise an undefined value is ignored.
        if (local_phase == 1) {
            save_sv_slot(&last_read_glob);
        } else if (IO *io = SvOK(sv) ? last_read_handle() : nullptr) {
            SvIO(io)->lines = sv_2iv(sv);
        }
        break;
    case '/': {
        SV *old_default = default_record_separator;
        // The new separator is copied before the old one is released, and use_default_separator
        // runs last so that it finds the new one in place.
        default_record_separator = newSVsv(sv);
        sv_free(old_default);
        use_default_separator();
        break;
    }
    case '0': rewrite_argument_area(sv); break;
    case ':': {
        STRLEN len;
        sv_force_string(sv, &len);
        format_line_break_characters = SvPVX(sv);
        break;
    }
    case '=':
        if (out) out->page_length = sv_2iv(sv);
        break;
    case '?': exit_status = static_cast<int>(sv_2iv(sv) & 0xFFFF); break;
    // The base goes into the statement being compiled, whereas special_get reads it from the
    // running statement.
    case '[': compiling_statement.st_index_base = static_cast<I32>(sv_2iv(sv)); break;
    case '^':
    case '~':
        if (out) {
            bool top = name[0] == '^';
            // The references let one body serve both variables. Name and glob are replaced
            // together, and the glob is created if it does not exist, so a format may be chosen
            // before it is defined.
            char *&format_name = top ? out->top_format_name : out->format_name;
            GV *&format_glob = top ? out->top_format_glob : out->format_glob;
            free_bytes(format_name);
            format_name = dup_string(SvPV_nolen(sv));
            format_glob = gv_fetch_name(format_name, GVL_CREATE, SVt_PVIO);
        }
        break;
    case '|':
        if (out) {
            out->handle_flags &= ~IOf_FLUSH;
            if (sv_2iv(sv) != 0) out->handle_flags |= IOf_FLUSH;
        }
        break;
    case '<': case '>': case '(': case ')': set_identity(name[0], sv_2iv(sv)); break;
    // The match variables have no case here: a store to $& or $1 changes no match state.
    default: break;
    }
    return 0;
}

// Match variables and the two output separators are measured without copying their text: with $,
// set to ", " the result is 2. Other names run special_get first, which can overwrite sv, and then
// measure its string form; an undefined value counts as 0.
U32 special_length(SV *sv, MG *mg) {
    const char *name = mg->ptr ? mg->ptr : "";
    const char *text;
    size_t len;
    switch (name[0]) {
    case '&': case '`': case '\'': case '+':
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return match_text(name, &text, &len) ? static_cast<U32>(len) : 0;
    case ',': return static_cast<U32>(output_field_separator_length);
    case '\\': return static_cast<U32>(output_record_separator_length);
    default: {
        special_get(sv, mg);
        STRLEN n = 0;
        if (SvOK(sv)) sv_2pv(sv, &n);
        return static_cast<U32>(n);
    }
    }
}

}  // namespace

// The clear and free entries of the table are left as they are.
void predefined_vars_init() {
    vtbl_special.get = special_get;
    vtbl_special.set = special_set;
    vtbl_special.len = special_length;
}
