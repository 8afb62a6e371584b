// Program text input: compilation units, lines, source filters, the text
// injected for the stream-editing switches, line directives, POD skipping
// and the hand-over of the rest of a file to the DATA handle.
#pragma once

#include <cstdio>

#include "base/link.h"

// A source filter: appends one line to `buffer` (max_length 0) or up to
// max_length bytes; returns the new length (> 0), 0 at end of input or < 0
// on error.  A filter reads its own input through filter_read(index + 1).
typedef int (*filter_fn)(int index, SV *buffer, int max_length);

SV *filter_add(filter_fn function, SV *data) VESK_LINK(filter_add);
void filter_del(filter_fn function) VESK_LINK(filter_del);
int filter_read(int index, SV *buffer, int max_length) VESK_LINK(filter_read);
// Replaces `buffer` with the next line of program text; null at end of input.
char *filter_next_line(SV *buffer, std::FILE *stream) VESK_LINK(filter_next_line);

// Begins a compilation unit on `text` (empty for a program read from a
// stream); everything the lexer holds is put back when the enclosing scope
// is left.
void lex_begin_unit(SV *text) VESK_LINK(lex_begin_unit);
void lex_end_unit() VESK_LINK(lex_end_unit);
// Begins the unit of a program read from `stream` (already open), named
// `file_name` in diagnostics.  The stream is closed when the unit ends
// (standard input only has its error state cleared).
void lex_begin_stream(std::FILE *stream, const char *file_name) VESK_LINK(lex_begin_stream);
// Compiles a whole program read from `stream`: begins its unit and parses
// it.  Returns 0 when it compiled without errors.  The caller provides the
// scope the unit's state is restored at.
int compile_program_stream(std::FILE *stream, const char *file_name) VESK_LINK(compile_program_stream);
// The call that closes the program stream when it was not opened with
// fopen (a preprocessor pipe); null means fclose.
extern int (*program_stream_close)(std::FILE *stream) VESK_LINK(program_stream_close);

char *lex_skip_blanks(char *s) VESK_LINK(lex_skip_blanks);
void lex_line_directive(char *s) VESK_LINK(lex_line_directive);
// Runs when the lexer meets a NUL: returns true with *token set when a
// token is to be returned, false when lexing continues at lex.lex_pos.
bool lex_buffer_end(int *token) VESK_LINK(lex_buffer_end);
// Installs a newly read line: positions, line count, debugger copy.
void lex_new_line() VESK_LINK(lex_new_line);
// Reads the next line of a construct that spans lines (a quoted text, a
// here-document body); false at end of input or without a stream.
bool lex_read_continuation_line() VESK_LINK(lex_read_continuation_line);
// End of program input: closes the stream and installs the closing text of
// the -n/-p loop; returns true with *token when ";" is to be returned.
bool lex_end_of_input(int *token) VESK_LINK(lex_end_of_input);
// Hands the rest of the program stream to PACKAGE::DATA (__END__/__DATA__).
void lex_hand_over_data(bool is_data) VESK_LINK(lex_hand_over_data);
