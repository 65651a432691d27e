// Terminal bytes of the fixed edit sequence (type 200 characters, move down
// 30 lines, page down 5 times, type 20 at the front of the line, quit) on
// an 80x25 screen, measured in-process: the
// editor runs on a headless screen and every update's grid is rendered as
// the terminal backend renders it.
// Also: the bytes and time of one keystroke in a 100 MB buffer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/keys.h"
#include "dos/process.h"
#include "dos/screen.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/file_io.h"

namespace {

std::string make_text(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    const int n = 2 + static_cast<int>(rng() % 8);
    for (int j = 0; j < n; ++j) w += static_cast<char>('a' + rng() % 26);
    words.push_back(w);
  }
  std::string text;
  text.reserve(size + 200);
  while (text.size() < size) {
    const int n = static_cast<int>(rng() % 15);
    for (int i = 0; i < n; ++i) {
      if (i) text += ' ';
      text += words[rng() % words.size()];
    }
    text += '\n';
  }
  return text;
}

struct Totals {
  size_t backend = 0;
};

class Session {
 public:
  explicit Session(const std::string& text) : editor_(screen_, keys_, fs_, env_, runner_) {
    fs_.put("file.txt", text);
    editor_.start();
    find_file(editor_, "file.txt");
    editor_.display.update(true);
    shown_ = screen_.grid();
  }

  // Runs one key and the update after it; adds the bytes to `totals`.
  void key(std::string_view script, Totals& totals) {
    keys_.push(script);
    try {
      for (;;) editor_.run_one_command();
    } catch (const dos::ScriptExhausted&) {
    }
    const dos::CellGrid& now = screen_.grid();
    // An 80-column terminal: the backend may shift cells.
    dos::RenderOptions options;
    options.shift_cells = true;
    options.scroll_rows = true;
    const std::string out = dos::render_update(&shown_, now, options, state_,
                                               {screen_.cursor_row(), screen_.cursor_col(), true}, true);
    totals.backend += out.size();
    if (std::getenv("SCREEN_BYTES_TRACE")) {
      std::string shown;
      for (char c : out) shown += c == 27 ? std::string("\\e") : std::string(1, c);
      std::fprintf(stderr, "%s: %s\n", std::string(script).c_str(), shown.c_str());
    }
    shown_ = now;
  }

 private:
  dos::HeadlessScreen screen_{25, 80};
  dos::ScriptedKeySource keys_;
  dos::FakeFileSystem fs_;
  dos::FakeEnvironment env_;
  dos::RecordingProcessRunner runner_;
  quill::Editor editor_;
  dos::CellGrid shown_;
  dos::RenderState state_;
};

}  // namespace

int main() {
  {
    Session s(make_text(200 * 1000, 2));
    Totals typing, down, pages, front, quit;
    for (int i = 0; i < 200; ++i) s.key(std::string(1, static_cast<char>('a' + i % 26)), typing);
    for (int i = 0; i < 30; ++i) s.key("<Down>", down);
    for (int i = 0; i < 5; ++i) s.key("<PgDn>", pages);
    s.key("<C-a>", front);
    for (int i = 0; i < 20; ++i) s.key(std::string(1, static_cast<char>('A' + i % 26)), front);
    s.key("<C-x><C-c>", quit);
    std::printf("Edit sequence on 80x25, bytes the terminal backend writes:\n");
    auto line = [](const char* what, const Totals& t) { std::printf("  %-28s %6zu\n", what, t.backend); };
    line("type 200 characters", typing);
    line("down 30 lines", down);
    line("page down 5 times", pages);
    line("20 at the front of the line", front);
    line("quit (to its question)", quit);
    line("total", Totals{typing.backend + down.backend + pages.backend + front.backend + quit.backend});
  }
  {
    const auto t0 = std::chrono::steady_clock::now();
    Session s(make_text(100 * 1000 * 1000, 1));
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("100 MB buffer (in-memory file system, its copy included): loaded and shown in %.0f ms\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count());
    double slowest = 0, total = 0;
    Totals bytes;
    for (int i = 0; i < 100; ++i) {
      const auto k0 = std::chrono::steady_clock::now();
      s.key("x", bytes);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - k0).count();
      if (i > 0) slowest = std::max(slowest, ms);
      total += ms;
    }
    std::printf("  100 keystrokes: %.3f ms each on average, slowest after the first %.3f ms, %zu bytes each\n",
                total / 100, slowest, bytes.backend / 100);
  }
  return 0;
}
