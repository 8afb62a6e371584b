// The stat cache shared by stat, lstat and the single-letter file tests,
// and the steps those operations share.
//
// The cache holds the result of the last stat made through them; the
// handle `_` reuses it instead of asking the system again.
#pragma once

#include <sys/stat.h>

#include "base/link.h"

// The buffer of the last stat and its outcome (0 success, -1 failure).
extern struct stat stat_cache VESK_LINK(stat_cache);
extern I32 stat_cache_result VESK_LINK(stat_cache_result);
// OP_STAT or OP_LSTAT: which kind of operation filled the cache.
extern U16 stat_cache_kind VESK_LINK(stat_cache_kind);
// The glob whose handle was stat-ed (holding one count), or null after a
// stat by name.
extern GV *stat_cache_glob VESK_LINK(stat_cache_glob);
// The name last stat-ed (empty after a handle stat); created on first use.
extern SV *stat_cache_name VESK_LINK(stat_cache_name);

// The stat step of the file tests: takes the current op's operand (its
// handle, or the value on top of the stack), fills the cache and returns
// stat_cache_result.  The stack then has room for the test's one result.
int stat_file() VESK_LINK(stat_file);
// The same for -l: a handle operand must be `_` after an lstat.
int lstat_file() VESK_LINK(lstat_file);
// Whether the effective (or real) user may read, write or execute the file
// described by `st`; `mode` is the owner bit wanted (0400, 0200, 0100).
bool can_access(mode_t mode, bool use_effective, const struct stat &st) VESK_LINK(can_access);
// The file name a value holds, or null (errno ENOENT) when it holds a NUL
// byte: the system would see only the part before it, another file.
const char *file_path(SV *sv) VESK_LINK(file_path);
