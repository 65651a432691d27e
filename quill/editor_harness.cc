/*
 * Starts the test editor on its fakes, keeps its terminal pauses as strings and draws the screen
 * once before a script runs.
 */
#include "quill/editor_harness.h"

#include "quill/display.h"

namespace quill {

EditorHarness::EditorHarness(int rows, int cols) : screen(rows, cols), editor(screen, keys, fs, env, processes) {
  editor.pause_on_terminal = [this](std::string_view prompt) { pauses.emplace_back(prompt); };
  editor.start();
  editor.display.update(true);
}

std::string EditorHarness::message() const { return row(editor.display.layout().last_row); }

}  // namespace quill
