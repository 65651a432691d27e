// The macro language: command lines with their arguments (literals,
// strings, $ editor variables, % user variables, & functions, # buffer
// reads, @ interactive reads), directives, and lines run from buffers and
// files.
#pragma once

#include <string>
#include <string_view>

#include "quill/buffer.h"
#include "quill/command.h"

namespace quill {

// Directive results of run_command_line besides TRUE, FALSE and ABORT.
enum DirectiveResult : int { kReturnFromBuffer = 4, kGotoLabel = 5 };

int run_command_line(Editor& e, std::string_view text);
int run_buffer(Editor& e, EditBuffer& buffer);
int run_file(Editor& e, const std::string& name);

// The first token of `text` (quotes and "~" escapes resolved); `text`
// keeps what follows it.
std::string next_token(std::string_view& text);
// Cuts the next token from the line being executed and evaluates it.
int next_argument(Editor& e, std::string& value);
std::string value_of(Editor& e, const std::string& token);

int to_integer(std::string_view text);
std::string to_text(int value);
// A line number given as text: as to_integer, but wide enough for any
// line count.
int line_number(std::string_view text);
bool to_logical(std::string_view text);
const char* logical_text(bool value);

}  // namespace quill
