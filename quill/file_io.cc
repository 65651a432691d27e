// Moving text between files and buffers, the file commands, and the
// encryption key of "CRYPT" buffers.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "quill/cipher.h"
#include "quill/commands.h"
#include "quill/editor.h"
#include "quill/file_text.h"
#include "quill/message_line.h"
#include "quill/prompt.h"
#include "quill/text.h"
#include "quill/windows.h"

namespace quill {

namespace {

constexpr size_t kWriteBlock = 1 << 20;

std::string truncated(std::string_view text, size_t limit) { return std::string(text.substr(0, limit)); }

// Reads a whole open file into `area` (room for `capacity` bytes); the
// count read, or the error.
dos::Result<size_t> read_all(dos::File& file, char* area, size_t capacity) {
  size_t used = 0;
  // A read may give fewer bytes than asked for, so reading goes on until the area is full or a
  // read gives 0.
  while (used < capacity) {
    auto got = file.read(area + used, capacity - used);
    if (!got) return got.error();
    if (*got == 0) break;
    used += *got;
  }
  return used;
}

void summary(Editor& e, const char* verb, long long lines, bool funny) {
  std::string text = "[";
  if (funny) text += "Funny line at EOF, ";
  text += verb;
  text += " %D line";
  if (lines > 1) text += 's';
  text += ']';
  e.messages.write(text, {lines});
}

}  // namespace

// Echo is off while the key is typed, and the old setting comes back before the status is looked
// at, so a cancelled prompt restores it too.
int set_encryption_key(Editor& e) {
  const bool saved = e.messages.echo_input;
  e.messages.echo_input = false;
  std::string key;
  const int status = prompt_reply(e, "Encryption String: ", key, 127);
  e.messages.echo_input = saved;
  if (status != TRUE) return status;
  e.cipher.reset();
  // The run works on the key in place, so the buffer stores it as the cipher left it, not as
  // typed.
  e.cipher.run(key.data(), key.size());
  e.windows.current_buffer().crypt_key = key;
  e.messages.write(" ");
  return TRUE;
}

// Call this right before each transfer: the cipher's state moves on with the text it handles, so a
// file must start from the state its key alone gives.
int prepare_crypt(Editor& e) {
  // Off first, so that leaving early never keeps the setting of the buffer handled before.
  e.crypt_active = false;
  EditBuffer& b = e.windows.current_buffer();
  if (!(b.modes & kModeCrypt)) return TRUE;
  if (b.crypt_key.empty()) {
    const int status = set_encryption_key(e);
    if (status != TRUE) return status;
  }
  e.crypt_active = true;
  std::string& key = b.crypt_key;
  // One pass from a reset changes the key in place and a second changes it back, as the same run
  // both enciphers and deciphers. The stored key thus keeps its value, and the state after the
  // last pass is the one the text starts from.
  e.cipher.reset();
  e.cipher.run(key.data(), key.size());
  e.cipher.reset();
  e.cipher.run(key.data(), key.size());
  return TRUE;
}

// Deciphers the lines of freshly decoded text in place, in file order; a
// last line that had no line end stays as read.
static void decipher_lines(Cipher& cipher, char* data, const DecodedText& text) {
  // Line ends are skipped, as in file_text_blocks, so both directions feed the cipher the same
  // bytes: for "ab\ncd\n" the runs cover bytes 0-1 and 3-4. Each line must end in '\n', which
  // decode_file_text sees to, or memchr would give null.
  size_t start = 0;
  long long line = 0;
  while (start < text.size) {
    const char* end = static_cast<const char*>(std::memchr(data + start, '\n', text.size - start));
    const size_t stop = end - data;
    if (!(text.funny && line == text.lines - 1)) cipher.run(data + start, stop - start);
    start = stop + 1;
    ++line;
  }
}

// The two steps that can ask the user come first, the key and then discarding changes, so leaving
// at either keeps the buffer's text and file name. After that the name is set even if the open
// fails, and a missing file gives FALSE.
int read_file_into(Editor& e, const std::string& name) {
  int status = prepare_crypt(e);
  if (status != TRUE) return status;
  EditBuffer& b = e.windows.current_buffer();
  status = e.clear_buffer(b);
  if (status != TRUE) return status;
  b.flags &= static_cast<uint8_t>(~(BUF_INVISIBLE | BUF_CHANGED));
  if (name.size() > 1 && (name.ends_with(".c") || name.ends_with(".h"))) b.modes |= kModeCMode;
  // A longer name (from the command line) is kept whole: cut short it
  // would name another file.
  b.file_name = name;
  // This stands for a new or unreadable file; a good read replaces it with the style found.
  b.line_end = dos::LineEnd::crlf;

  bool ok = true;
  auto file = e.files().open(name, dos::Access::read);
  if (!file) {
    // Only a missing file is a new one; a file that exists but cannot be
    // read must not look empty, or saving would overwrite it.
    const bool missing = file.error() == dos::DosError::file_not_found || file.error() == dos::DosError::path_not_found;
    e.messages.write(missing ? "[New file]" : "File read error");
    ok = false;
  } else {
    e.messages.write("[Reading file]");
    auto size = (*file)->size();
    size_t capacity = size ? static_cast<size_t>(*size) : 0;
    try {
      // The spare byte is for the '\n' that decode_file_text adds after a last line without one.
      char* area = b.text.load_area(capacity + 1);
      auto got = read_all(**file, area, capacity);
      if (!got) {
        e.messages.write("File read error");
        b.text.load_done(0);
        ok = false;
      } else {
        // Lines can be split before deciphering because the cipher leaves control bytes alone and
        // keeps printable bytes printable, so it neither hides nor makes line ends.
        const DecodedText text = decode_file_text(area, *got);
        if (e.crypt_active) decipher_lines(e.cipher, area, text);
        b.text.load_done(text.size);
        b.line_end = text.style;
        (*file)->close();
        // Clearing the pointer keeps the close after the try block from closing the file again.
        file->reset();
        summary(e, "Read", text.lines, text.funny);
        if (std::optional<std::string> copy = dos::emergency_copy_of(e.files(), name))
          e.messages.write("[Unsaved work of an ended session is in %s]", {*copy});
      }
    } catch (const std::bad_alloc&) {
      b.text.clear();
      e.text.out_of_memory(capacity);
      ok = false;
    }
    if (*file) (*file)->close();
  }
  // Line positions are offsets into the text just replaced, so the windows on this buffer restart
  // at its first line, after a failed read too.
  e.windows.for_each_on(&b, [&](EditWindow& w) {
    w.top_line = w.dot_line = b.first_line();
    w.dot_offset = 0;
    w.mark_line = kNoLine;
    w.flags |= WIN_MODE | WIN_HARD;
  });
  return ok ? TRUE : FALSE;
}

// "a:\dir\file.txt;1" is cut after the last backslash to "file.txt;1" and then at the ';' to
// "file.txt". Without a ';' the min keeps the whole base name.
std::string buffer_name_from_file(std::string_view file_name) {
  const size_t cut = file_name.find_last_of(":\\/");
  std::string_view base = cut == std::string_view::npos ? file_name : file_name.substr(cut + 1);
  base = base.substr(0, std::min(base.find(';'), base.size()));
  return truncated(base, kBufferNameMax);
}

void make_name_unique(const Text& text, std::string& name) {
  auto taken = [&](const std::string& n) {
    return std::any_of(text.buffers().begin(), text.buffers().end(), [&](const auto& b) { return b->name == n; });
  };
  while (taken(name)) {
    // A last digit of 0 to 8 is counted up: with "x", "x0" and "x1" taken, "x" goes to "x0", "x1",
    // "x2". A 9 is not, so a taken "x9" becomes "x90".
    if (!name.empty() && name.back() >= '0' && name.back() <= '8') {
      ++name.back();
    } else if (name.size() < kBufferNameMax) {
      name += '0';
    } else {
      // A full-width name cannot grow: number its end instead.
      const std::string base = name;
      // Each try is cut from the same base, so the name keeps its full width as the number gets
      // longer.
      for (int k = 0;; ++k) {
        const std::string digits = std::to_string(k);
        name = base.substr(0, kBufferNameMax - digits.size()) + digits;
        if (!taken(name)) return;
      }
    }
  }
}

int find_file(Editor& e, std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto& bp : e.text.buffers()) {
    EditBuffer& b = *bp;
    // An invisible buffer does not count as holding the file, which is then read into another
    // buffer.
    if ((b.flags & BUF_INVISIBLE) || b.file_name != name) continue;
    e.switch_buffer(b);
    EditWindow& w = e.windows.current();
    LinePos line = w.dot_line;
    // Puts dot about half way down: with 20 rows the top line is 10 lines above it, or the first
    // line if that comes sooner.
    for (int i = 0; i < w.rows / 2 && b.prev_line(line) != b.header(); ++i) line = b.prev_line(line);
    w.top_line = line;
    w.flags = static_cast<uint8_t>((w.flags | WIN_MODE | WIN_HARD) & ~WIN_FORCE);
    e.messages.write("[Old buffer]");
    return TRUE;
  }
  std::string buffer_name = buffer_name_from_file(name);
  EditBuffer* reused = nullptr;
  while (EditBuffer* existing = e.text.find_buffer(buffer_name, false, 0)) {
    std::string reply;
    const int status = prompt_reply(e, "Buffer name: ", reply, kBufferNameMax + 1);
    if (status == ABORT) return ABORT;
    if (status == FALSE) {
      // Earlier replies may have replaced buffer_name, so it is made from the file name again, and
      // the buffer that has it is reused.
      buffer_name = buffer_name_from_file(name);
      reused = e.text.find_buffer(buffer_name, false, 0);
      if (!reused) reused = existing;
      break;
    }
    buffer_name = reply;
  }
  EditBuffer* target = reused ? reused : e.text.find_buffer(buffer_name, true, 0);
  if (!target) {
    e.messages.write("Cannot create buffer");
    return FALSE;
  }
  // read_file_into works on the current buffer, so the window moves to the target first and stays
  // there if the read fails.
  e.windows.detach(e.windows.current());
  e.windows.set_current_buffer(*target);
  e.windows.attach(e.windows.current(), *target);
  return read_file_into(e, name);
}

int insert_file_lines(Editor& e, const std::string& name) {
  EditBuffer& b = e.windows.current_buffer();
  EditWindow& w = e.windows.current();
  b.flags |= BUF_CHANGED;
  b.flags &= static_cast<uint8_t>(~BUF_INVISIBLE);
  auto file = e.files().open(name, dos::Access::read);
  if (!file) {
    if (file.error() == dos::DosError::file_not_found || file.error() == dos::DosError::path_not_found) {
      e.messages.write("[No such file]");
    } else {
      e.messages.write("File read error");
    }
    return FALSE;
  }
  e.messages.write("[Inserting file]");
  const int status = prepare_crypt(e);
  if (status != TRUE) {
    (*file)->close();
    return status;
  }
  auto size = (*file)->size();
  const size_t capacity = size ? static_cast<size_t>(*size) : 0;
  std::string bytes;
  DecodedText text;
  try {
    bytes.resize(capacity + 1);
    auto got = read_all(**file, bytes.data(), capacity);
    (*file)->close();
    if (!got) {
      e.messages.write("File read error");
      return FALSE;
    }
    text = decode_file_text(bytes.data(), *got);
    if (e.crypt_active) decipher_lines(e.cipher, bytes.data(), text);
    bytes.resize(text.size);
    b.text.insert(w.dot_line, bytes);
  } catch (const std::bad_alloc&) {
    e.text.out_of_memory(capacity);
    return FALSE;
  }
  // The file's lines go in before the dot line, whatever dot's offset was;
  // every position from the dot line on moves down with it.
  const LinePos first = w.dot_line;
  // Positions are byte offsets, so they move by bytes, not lines. Inserting "i1\ni2\n" before a
  // dot line at offset 4 moves dot to 10 and puts mark at 4; `first` is kept apart because the
  // loop moves w.dot_line too.
  const size_t added = text.size;
  e.windows.for_each_on(&b, [&](EditWindow& other) {
    if (other.top_line >= first) other.top_line += added;
    if (other.dot_line >= first) other.dot_line += added;
    if (other.mark_line != kNoLine && other.mark_line >= first) other.mark_line += added;
  });
  summary(e, "Inserted", text.lines, text.funny);
  w.mark_line = text.lines > 0 ? first : w.dot_line;
  w.mark_offset = 0;
  w.dot_offset = 0;
  w.flags |= WIN_HARD | WIN_MODE;
  b.dot_line = w.dot_line;
  b.dot_offset = 0;
  b.mark_line = w.mark_line;
  b.mark_offset = 0;
  return TRUE;
}

// The caller runs prepare_crypt first. The count includes the lines of a block that `take`
// refused, and the answer to the last block is not passed back, so a caller whose writes can fail
// keeps its own error, as write_buffer_to does.
long long file_text_blocks(Editor& e, const EditBuffer& b, const std::function<bool(const std::string&)>& take) {
  long long lines = 0;
  std::string block;
  block.reserve(kWriteBlock + 4096);
  const size_t total = b.text.size();
  size_t start = 0;
  while (start < total) {
    const size_t end = b.text.find_newline(start);
    // The store may hold a line in two pieces; joined in the block, it reaches the cipher as one
    // run.
    auto [first, second] = b.text.pieces(start, end - start);
    const size_t head = block.size();
    block.append(first);
    block.append(second);
    // Enciphering comes before the line end is added, so the file can be split into lines again
    // when read.
    if (e.crypt_active) e.cipher.run(block.data() + head, block.size() - head);
    block.append(b.line_end == dos::LineEnd::lf ? "\n" : "\r\n");
    ++lines;
    start = end + 1;
    if (block.size() >= kWriteBlock) {
      if (!take(block)) return lines;
      block.clear();
    }
  }
  if (!block.empty()) take(block);
  return lines;
}

// A hang-up must not lose the edits: each changed buffer goes to an
// emergency copy beside its file, never over it. A buffer enciphered with
// a key stays enciphered; one whose key was never given is not written.
void save_on_hang_up(Editor& e) {
  // prepare_crypt looks at the current buffer, so each buffer to be saved is made current and the
  // user's one put back afterwards.
  EditBuffer* const current = &e.windows.current_buffer();
  for (const auto& buffer : e.text.buffers()) {
    EditBuffer& b = *buffer;
    if ((b.flags & BUF_INVISIBLE) || !(b.flags & BUF_CHANGED) || b.file_name.empty()) continue;
    // prepare_crypt would ask for the missing key, and after a hang-up nobody is there to answer.
    if ((b.modes & kModeCrypt) && b.crypt_key.empty()) continue;
    e.windows.set_current_buffer(b);
    // Memory failure is caught per buffer, so one too large to copy does not cost the others
    // theirs.
    try {
      if (prepare_crypt(e) != TRUE) continue;
      std::string bytes;
      file_text_blocks(e, b, [&](const std::string& block) {
        bytes += block;
        return true;
      });
      dos::write_emergency_copy(e.files(), b.file_name, bytes);
    } catch (const std::bad_alloc&) {
    }
  }
  e.windows.set_current_buffer(*current);
}

// The key is settled before the replacement file is opened. The file name and changed flag are
// left to the callers, which run mark_written after TRUE.
int write_buffer_to(Editor& e, const std::string& name) {
  int status = prepare_crypt(e);
  if (status != TRUE) return status;
  const EditBuffer& b = e.windows.current_buffer();
  // The new text goes to a file beside the old one, which is replaced only
  // when every line and the close succeeded.
  dos::FileReplacement file(e.files(), name);
  if (file.error() != dos::DosError::none) {
    e.messages.write("Cannot open file for writing");
    return FALSE;
  }
  e.messages.write("[Writing..]");
  dos::DosError error = dos::DosError::none;
  long long lines = 0;
  try {
    lines = file_text_blocks(e, b, [&](const std::string& block) {
      error = file.file().write(block);
      return error == dos::DosError::none;
    });
  } catch (const std::bad_alloc&) {
    error = dos::DosError::insufficient_memory;
  }
  // commit gets the error so far: with one the old file stays in place, and without one it can
  // still return its own, from the close for example.
  error = file.commit(error);
  if (error != dos::DosError::none) {
    e.messages.write("Write I/O error");
    return FALSE;
  }
  if (lines == 1) {
    e.messages.write("[Wrote 1 line]");
  } else {
    e.messages.write("[Wrote %D lines]", {lines});
  }
  return TRUE;
}

static void mark_written(Editor& e, const std::string& name) {
  EditBuffer& b = e.windows.current_buffer();
  b.file_name = name.substr(0, kFileNameMax);
  b.flags &= static_cast<uint8_t>(~BUF_CHANGED);
  for (auto& w : e.windows.list())
    if (w->buffer == &b) w->flags |= WIN_MODE;
}

// An unchanged buffer counts as a success with nothing written; only a changed one needs a file
// name.
int save_file(Editor& e) {
  if (e.text.in_view()) return e.text.refuse_in_view();
  EditBuffer& b = e.windows.current_buffer();
  if (!(b.flags & BUF_CHANGED)) return TRUE;
  if (b.file_name.empty()) {
    e.messages.write("No file name");
    return FALSE;
  }
  const std::string name = b.file_name;
  const int status = write_buffer_to(e, name);
  if (status == TRUE) mark_written(e, name);
  return status;
}

int cmd_save_file(Editor& e, bool, int) { return save_file(e); }

// The start of the file commands: refused in restricted mode (and, for one
// that changes the buffer, in "VIEW" mode), then the file name asked for.
static int ask_file_name(Editor& e, std::string_view prompt, std::string& name, bool changes_buffer = false) {
  if (e.restricted_mode) return e.refuse_restricted();
  if (changes_buffer && e.text.in_view()) return e.text.refuse_in_view();
  return prompt_file_name(e, prompt, name);
}

int cmd_write_file(Editor& e, bool, int) {
  std::string name;
  int status = ask_file_name(e, "Write file: ", name);
  if (status != TRUE) return status;
  status = write_buffer_to(e, name);
  // The buffer now belongs to the new name; after a failed write it keeps its old name and changed
  // flag.
  if (status == TRUE) mark_written(e, name);
  return status;
}

int cmd_find_file(Editor& e, bool, int) {
  std::string name;
  const int status = ask_file_name(e, "Find file: ", name);
  if (status != TRUE) return status;
  return find_file(e, name);
}

int cmd_view_file(Editor& e, bool, int) {
  std::string name;
  int status = ask_file_name(e, "View file: ", name);
  if (status != TRUE) return status;
  status = find_file(e, name);
  if (status != FALSE) {
    e.windows.current_buffer().modes |= kModeView;
    e.windows.mark_all_mode_lines();
  }
  return status;
}

int cmd_read_file(Editor& e, bool, int) {
  std::string name;
  const int status = ask_file_name(e, "Read file: ", name);
  if (status != TRUE) return status;
  return read_file_into(e, name);
}

int cmd_insert_file(Editor& e, bool, int) {
  std::string name;
  const int status = ask_file_name(e, "Insert file: ", name, true);
  if (status != TRUE) return status;
  return insert_file_lines(e, name);
}

int cmd_change_file_name(Editor& e, bool, int) {
  std::string name;
  const int status = ask_file_name(e, "Name: ", name);
  if (status == ABORT) return status;
  EditBuffer& b = e.windows.current_buffer();
  b.file_name = name;
  for (auto& w : e.windows.list())
    if (w->buffer == &b) w->flags |= WIN_MODE;
  // VIEW mode ends with the renaming, so the text can be edited again.
  b.modes &= static_cast<uint16_t>(~kModeView);
  return TRUE;
}

int cmd_set_encryption_key(Editor& e, bool, int) { return set_encryption_key(e); }

}  // namespace quill
