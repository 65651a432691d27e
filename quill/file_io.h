// Moving text between files and buffers, and the encryption key of "CRYPT"
// buffers. All of it works on the current buffer unless a buffer is given.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "quill/buffer.h"

namespace quill {

class Editor;
class Text;

// Empties the current buffer and reads file `name` into it.
int read_file_into(Editor& e, const std::string& name);
// Shows the buffer of file `name`, reading it into a new buffer when no
// buffer has it yet.
int find_file(Editor& e, std::string name);
// Inserts the lines of file `name` after the current line.
int insert_file_lines(Editor& e, const std::string& name);
int write_buffer_to(Editor& e, const std::string& name);
// Writes the current buffer to its file when it has changed.
int save_file(Editor& e);
// Hands the buffer's bytes as a file holds them to `take` in blocks, until
// it returns false; the lines handed.
long long file_text_blocks(Editor& e, const EditBuffer& b, const std::function<bool(const std::string&)>& take);
// Writes every changed buffer to an emergency copy beside its file.
void save_on_hang_up(Editor& e);
// Asks for the current buffer's key and prepares the cipher with it.
int set_encryption_key(Editor& e);
// Prepares the cipher for reading or writing the current buffer: with its
// key in "CRYPT" mode, else off.
int prepare_crypt(Editor& e);
// The buffer name a file gets: its base name without a version, cut to the
// longest buffer name.
std::string buffer_name_from_file(std::string_view file_name);
// Changes `name` until no buffer has it.
void make_name_unique(const Text& text, std::string& name);

}  // namespace quill
