/*
 * Reads answers on the message line: a string, a yes or no, or a command name. While a macro line
 * is executing, the string and the command name come from its next argument instead of the
 * keyboard. Typed text is collected in a local buffer or the caller's reply and echoed as it
 * grows, so an erase must take back as many cells as the echo used. The abort key ends each of
 * these prompts and stops a playing macro.
 */
#include "quill/prompt.h"

#include "quill/bindings.h"
#include "quill/columns.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/keyboard.h"
#include "quill/keycode.h"
#include "quill/macro.h"
#include "quill/macro_language.h"
#include "quill/message_line.h"

namespace quill {

namespace {

// A key turned back into the character it stands for in typed text.
int key_character(uint16_t key) {
  // Flipping bit 6 turns a control key into its ASCII code: "M" is 0x4D and gives 0x0D, "?" is
  // 0x3F and gives 0x7F.
  if (key & KEY_CTRL) return (key & 0xFF) ^ 0x40;
  return key & 0xFF;
}

}  // namespace

int abort_command(Editor& e) {
  e.display.beep();
  e.keyboard.stop_macro();
  e.messages.write("[Aborted]");
  return ABORT;
}

int prompt_string(Editor& e, std::string_view prompt, std::string& reply, size_t size, uint16_t terminator) {
  if (e.macro_language.executing_line) {
    const int status = next_argument(e, reply);
    // Keeps to the same limit as typed input, size - 1 characters; the test for 0 prevents the
    // subtraction from wrapping.
    if (size > 0 && reply.size() >= size) reply.resize(size - 1);
    return status;
  }
  e.messages.write(prompt);
  reply.clear();
  const bool echo = e.messages.echo_messages && e.messages.echo_input;
  auto erase_last = [&] {
    if (reply.empty()) return;
    const size_t start = dos::previous_char_start(reply, reply.size(), e.charset);
    const dos::TextChar last = dos::text_char_at(reply, start, e.charset);
    reply.resize(start);
    // These widths mirror the echo below: "<NL>" takes four cells, a control character such as
    // "^A" two, and the rest their display width.
    if (echo) e.messages.backspace(last.code == '\n' ? 4 : (last.code < 32 || last.code == 127) ? 2 : advance_column(0, last));
  };
  bool quoted = false;
  for (;;) {
    uint16_t key = e.keyboard.read_key();
    // Return counts as a line feed from here on, so a terminator of ctrl('J') is met by either
    // key, and a quoted Return is stored as a newline.
    if (key == ctrl('M')) key = ctrl('J');
    if (!quoted) {
      // The terminator is tested before the abort key and wins if both are the same. An empty
      // reply returns FALSE, not TRUE.
      if (key == terminator) {
        e.messages.erase();
        return reply.empty() ? FALSE : TRUE;
      }
      if (key == e.keyboard.abort_key) return abort_command(e);
    }
    const int c = key_character(key);
    if (!quoted) {
      if (c == 127 || c == 8) {
        erase_last();
        continue;
      }
      if (c == 21) {
        while (!reply.empty()) erase_last();
        continue;
      }
      if (key == e.keyboard.quote_key) {
        quoted = true;
        continue;
      }
    }
    // Quoting covers one key only, which reaches this point even if it is the terminator, the
    // abort key or an erase key.
    quoted = false;
    if (e.charset == dos::Charset::utf8 && !(key & ~0xFF) && c >= 0xC0) {
      // A typed character beyond ASCII goes in whole or not at all.
      const std::string text = e.keyboard.typed_character(key);
      if (reply.size() + text.size() >= size) continue;
      reply += text;
      if (echo) e.messages.put(text);
      continue;
    }
    // One place is held back, so a size of 10 admits 9 characters. Further keys are dropped
    // without ending the prompt.
    if (reply.size() + 1 >= size) continue;
    reply += static_cast<char>(c);
    if (!echo) continue;
    if (c == '\n') {
      e.messages.put("<NL>");
    } else if (c < 32 || c == 127) {
      const char shown[2] = {'^', static_cast<char>(c ^ 0x40)};
      e.messages.put(std::string_view(shown, 2));
    } else {
      const char shown = static_cast<char>(c);
      e.messages.put(std::string_view(&shown, 1));
    }
  }
}

int prompt_yes_no(Editor& e, std::string_view question) {
  const std::string text = std::string(question) + " [y/n]? ";
  // A key that is neither an answer nor the abort key writes the question again and waits for
  // another.
  for (;;) {
    e.messages.write(text);
    const uint16_t key = e.keyboard.read_key();
    if (key == e.keyboard.abort_key) {
      e.keyboard.stop_macro();
      return ABORT;
    }
    if (key == 'y' || key == 'Y') return TRUE;
    if (key == 'n' || key == 'N') return FALSE;
  }
}

Command read_command_name(Editor& e) {
  if (e.macro_language.executing_line) {
    std::string name;
    if (next_argument(e, name) != TRUE) return nullptr;
    return find_command_by_name(name);
  }
  std::string typed;
  auto echo = [&](std::string_view text) {
    if (e.messages.echo_messages) e.messages.put(text);
  };
  for (;;) {
    const uint16_t key = e.keyboard.read_key();
    if (key == ctrl('M')) return find_command_by_name(typed);
    if (key == e.keyboard.abort_key) {
      abort_command(e);
      return nullptr;
    }
    if (key == 127 || key == ctrl('H')) {
      if (!typed.empty()) {
        typed.pop_back();
        if (e.messages.echo_messages) e.messages.backspace(1);
      }
      continue;
    }
    if (key == ctrl('U')) {
      if (e.messages.echo_messages) e.messages.backspace(static_cast<int>(typed.size()));
      typed.clear();
      continue;
    }
    if (key == ' ') {
      // `typed` is captured by reference, so this test follows the name as completion lengthens
      // it.
      auto starts = [&](size_t i) { return std::string_view(kCommandNames[i].name).starts_with(typed); };
      size_t first = 0;
      while (first < kCommandNames.size() && !starts(first)) ++first;
      if (first == kCommandNames.size()) {
        e.display.beep();
        continue;
      }
      // Looking only at the next entry relies on the table keeping names with a common beginning
      // together. A single candidate is accepted at once, without waiting for Return.
      if (first + 1 == kCommandNames.size() || !starts(first + 1)) {
        echo(std::string_view(kCommandNames[first].name).substr(typed.size()));
        return kCommandNames[first].command;
      }
      // Adds characters for as long as the candidates agree. If they were "save-all" and
      // "save-file", typing "sa" and a space would give "save-" and wait for more.
      for (;;) {
        const std::string_view head = kCommandNames[first].name;
        // The first candidate is already typed in full, so there is nothing left to add; Return
        // can still select it.
        if (head.size() <= typed.size()) break;
        const char next = head[typed.size()];
        bool agree = true;
        for (size_t i = first + 1; i < kCommandNames.size() && starts(i); ++i) {
          const std::string_view other = kCommandNames[i].name;
          if (other.size() <= typed.size() || other[typed.size()] != next) {
            agree = false;
            break;
          }
        }
        if (!agree) break;
        typed += next;
        echo(std::string_view(&next, 1));
      }
      continue;
    }
    if (key > ' ' && key < 256 && typed.size() < 127) {
      typed += static_cast<char>(key);
      const char c = static_cast<char>(key);
      echo(std::string_view(&c, 1));
    }
  }
}

}  // namespace quill
