// The command line: switches, the program text's source and @INC.
#pragma once

#include <cstdio>

#include "base/link.h"

// Flags and values the switches leave for the lexer, record I/O and the
// debugger; all zero or null at start.
extern char *output_record_separator VESK_LINK(output_record_separator);
extern STRLEN output_record_separator_length VESK_LINK(output_record_separator_length);
extern bool switch_l VESK_LINK(switch_l);
extern bool switch_n VESK_LINK(switch_n);
extern bool switch_p VESK_LINK(switch_p);
extern bool switch_a VESK_LINK(switch_a);
extern bool switch_F VESK_LINK(switch_F);
extern char *split_pattern VESK_LINK(split_pattern);
extern char *inplace_extension VESK_LINK(inplace_extension);
extern bool allow_unsafe VESK_LINK(allow_unsafe);
extern bool dump_after_compile VESK_LINK(dump_after_compile);
extern bool switches_in_args VESK_LINK(switches_in_args);
extern bool use_preprocessor VESK_LINK(use_preprocessor);
extern bool search_path VESK_LINK(search_path);
extern bool extract_script VESK_LINK(extract_script);
extern char *extract_dir VESK_LINK(extract_dir);
extern AV *preamble VESK_LINK(preamble);
extern SV *include_flags VESK_LINK(include_flags);
// The stream the program text is read from, once opened.
extern FILE *program_stream VESK_LINK(program_stream);

// Handles the switch whose letter starts `text`; returns where the next
// switch letter is, or null when the rest belongs to this switch.  Serves
// the command line and the #! line of the program.
char *parse_switch(char *text) VESK_LINK(parse_switch);
[[noreturn]] void croak_setid(const char *what) VESK_LINK(croak_setid);
void forbid_when_setid(const char *what) VESK_LINK(forbid_when_setid);
// Appends the directories of a colon-separated list to @INC.
void inc_push_list(const char *text) VESK_LINK(inc_push_list);

// Reads the switches from argv, opens the program text and builds @INC.
// Returns the index of the first argument that belongs to @ARGV (the
// program file itself, or with -e the first program argument, is at
// index - 1 so that init_program_symbols skips it).
int parse_command_line(int argc, char **argv) VESK_LINK(parse_command_line);
// With -x: skips the program stream up to its #!...vesk line.
void skip_to_script_line() VESK_LINK(skip_to_script_line);
