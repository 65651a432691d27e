// A test editor on a headless 80x25 screen, scripted keys, an in-memory file
// system and environment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/keys.h"
#include "dos/process.h"
#include "dos/screen.h"
#include "quill/editor.h"
#include "quill/windows.h"

namespace quill {

class EditorHarness {
 public:
  explicit EditorHarness(int rows = 25, int cols = 80);
  // Feeds keys and runs commands until they are used up (or the editor
  // leaves); the screen then shows the state after the last command.
  void type(std::string_view script) {
    keys.push(script);
    try {
      while (!editor.exit_status) editor.run_one_command();
    } catch (const dos::ScriptExhausted&) {
    }
  }
  std::string row(int r) const {
    std::string text = screen.text(r);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string message() const;
  // The whole current buffer, lines joined with '\n' after each.
  std::string text() const {
    const LineStore& t = editor.windows.current_buffer().text;
    return t.copy(0, t.size());
  }

  dos::HeadlessScreen screen;
  dos::ScriptedKeySource keys;
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  dos::RecordingProcessRunner processes;
  // What the editor wrote on the terminal before waiting for the user.
  std::vector<std::string> pauses;
  Editor editor;
};

}  // namespace quill
