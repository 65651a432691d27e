// Follows the README from the installation to the development shell, word
// for word: its shell commands are typed into a shell in a terminal, its
// keys into kel, in a fresh home directory. The commands and keys come from
// the README itself, so the test fails when the README and the kit disagree.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <sstream>
#include <thread>

#include "dos/files.h"
#include "dos/testing.h"

namespace {

using dos::testing::TempDir;
using dos::testing::TmuxSession;

const char* const kSection = "## From a fresh clone to the development shell";

struct Walkthrough {
  std::vector<std::string> commands;  // the lines of the ```sh blocks
  std::vector<std::string> keys;      // the lines of the ```kel blocks, comments removed
};

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

Walkthrough read_walkthrough(const std::string& readme) {
  Walkthrough walkthrough;
  const size_t start = readme.find(kSection);
  if (start == std::string::npos) return walkthrough;
  const size_t end = readme.find("\n## ", start + 1);
  std::istringstream section(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
  std::vector<std::string>* block = nullptr;
  for (std::string line; std::getline(section, line);) {
    if (line == "```sh") {
      block = &walkthrough.commands;
    } else if (line == "```kel") {
      block = &walkthrough.keys;
    } else if (line.rfind("```", 0) == 0) {
      block = nullptr;
    } else if (block) {
      if (block == &walkthrough.keys) line = line.substr(0, line.find('#'));
      if (!trim(line).empty()) block->push_back(trim(line));
    }
  }
  return walkthrough;
}

// The tmux keys of a line of the kel block: named keys, `"text"` typed as
// it stands, any other word as a key name (C-x, F1) or a letter.
std::vector<std::vector<std::string>> tmux_keys(const std::string& line) {
  std::vector<std::vector<std::string>> keys;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
    } else if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      keys.push_back({"-l", line.substr(i + 1, close - i - 1)});
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      size_t next = line.find(' ', i);
      if (next == std::string::npos) next = line.size();
      std::string word = line.substr(i, next - i);
      i = next;
      if (word == "Esc") word = "Escape";
      if (word == "Return") word = "Enter";
      if (word.size() == 1)
        keys.push_back({"-l", word});
      else
        keys.push_back({word});
    }
  }
  return keys;
}

// Waits until the screen has stopped changing for `quiet_ms`; the screen
// shown then.
std::string settled_screen(TmuxSession& terminal, int quiet_ms = 700, int timeout_ms = 60000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string last = terminal.capture();
  auto unchanged_since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string now = terminal.capture();
    if (now != last) {
      last = now;
      unchanged_since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - unchanged_since >= std::chrono::milliseconds(quiet_ms)) {
      break;
    }
  }
  return last;
}

// Waits until `done` holds (checked on the screen), at most `timeout_ms`.
template <typename Done>
bool wait_until(TmuxSession& terminal, Done done, int timeout_ms = 60000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done(terminal.capture())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ReadmeWalkthrough, InstallSetUpTheShellMakeRunAndEditTheSample) {
  auto readme = dos::read_file(dos::host_file_system(), dos::testing::source_path("README.md"));
  ASSERT_TRUE(readme);
  const Walkthrough walkthrough = read_walkthrough(*readme);
  ASSERT_FALSE(walkthrough.commands.empty()) << "no shell commands under \"" << kSection << "\"";
  ASSERT_FALSE(walkthrough.keys.empty()) << "no kel keys under \"" << kSection << "\"";
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not available";

  TempDir home;
  const std::string environment = "env -i HOME='" + home.path() +
                                  "' PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
                                  " TERM=xterm-256color LANG=C.UTF-8 SHELL=/bin/sh PS1='$ ' ";
  TmuxSession terminal(environment + "sh", 100, 30, home.path());
  ASSERT_TRUE(terminal.wait_for("$", 5000)) << terminal.capture();

  // The shell commands. The build and its tests are done already (this
  // test is one of them); the installation runs what `make install` runs.
  bool kel_started = false;
  int step = 0;
  for (const std::string& command : walkthrough.commands) {
    SCOPED_TRACE(command);
    if (command == "make" || command == "make test") continue;
    std::string typed = command;
    if (command.rfind("make install PREFIX=", 0) == 0) {
      typed = "cmake --install '" + std::string(KX_BUILD_DIR) + "' --strip --prefix " +
              command.substr(std::string("make install PREFIX=").size()) + " >/dev/null";
    } else {
      ASSERT_NE(command.rfind("make", 0), 0u) << "a make command the test does not know";
    }
    terminal.send_keys({"-l", typed});
    terminal.send_keys({"Enter"});
    if (contains(command, "kelstart")) {  // the shell takes the terminal
      ASSERT_TRUE(terminal.wait_for("edit form comp", 20000)) << terminal.capture();
      kel_started = true;
      break;
    }
    // kelsetup asks six questions: Return takes each default.
    if (command.rfind("kelsetup", 0) == 0)
      for (int i = 0; i < 6; ++i) terminal.send_keys({"Enter"});
    const std::string marker = "kx-step-" + std::to_string(++step) + "-";
    terminal.send_keys({"-l", "echo " + marker + "$?"});
    terminal.send_keys({"Enter"});
    ASSERT_TRUE(wait_until(terminal, [&](const std::string& screen) {
      const size_t at = screen.rfind(marker);
      return at != std::string::npos && at + marker.size() < screen.size() &&
             std::isdigit(static_cast<unsigned char>(screen[at + marker.size()]));
    })) << terminal.capture();
    ASSERT_TRUE(terminal.wait_for(marker + "0", 100)) << "the command failed:\n" << terminal.capture();
  }
  ASSERT_TRUE(kel_started) << "the README never starts kel";

  // Nothing of the kit stands in for a command of the system.
  EXPECT_FALSE(home.exists("korvex/bin/install"));
  EXPECT_TRUE(home.exists("korvex/lib/korvex/install"));
  EXPECT_TRUE(home.exists("korvex/share/man/man1/tallo.1"));
  EXPECT_TRUE(home.exists("korvex/share/doc/korvex/README.md"));
  // movekel installed the GNAT adapters when it could (see the README).
  const bool gnat = home.exists("korvex/lib/korvex/gnat/ada") &&
                    dos::testing::run("/bin/sh", {"-c", "command -v gnatbind"}).exit_code == 0;

  const std::string project = "work/hello/";
  std::string screen = settled_screen(terminal);
  for (const std::string& line : walkthrough.keys) {
    SCOPED_TRACE(line);
    const std::string before = screen;
    for (const auto& key : tmux_keys(line)) {
      terminal.send_keys(key);
      // A lone Esc is told from the start of a key sequence by a pause.
      if (key.size() == 1 && key[0] == "Escape") std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (line == "Esc Esc M") {
      // The make ends on the grid again, with every compile done.
      ASSERT_TRUE(wait_until(terminal, [&](const std::string& s) {
        return s != before && contains(s, "edit form comp") && home.exists(project + "ada.lib");
      })) << terminal.capture();
      screen = settled_screen(terminal, 1500);
      EXPECT_FALSE(home.exists(project + "kelnotok.000")) << screen;
    } else if (line == "Esc Esc E") {
      const std::string output = gnat ? "Hello, world!" : "program hello bound from";
      ASSERT_TRUE(terminal.wait_for(output, 20000)) << terminal.capture();
      ASSERT_TRUE(terminal.wait_for("press <return>", 5000)) << terminal.capture();
      screen = terminal.capture();
    } else if (line == "E") {
      ASSERT_TRUE(wait_until(terminal, [&](const std::string&) { return home.exists(project + "kel.000"); }, 10000))
          << terminal.capture();
      screen = settled_screen(terminal);
    } else {
      screen = settled_screen(terminal);
    }
    if (contains(line, "Right Right Right Return")) {
      EXPECT_TRUE(home.exists(project + (gnat ? "hello" : "hello.exe"))) << screen;
    } else if (contains(line, "Left Left Left Return")) {
      EXPECT_TRUE(contains(screen, "hello.adb")) << screen;
    } else if (contains(line, "z47 counters.adb")) {
      EXPECT_TRUE(contains(screen, "counters.adb   Line:")) << screen;
    } else if (contains(line, "Esc Esc C")) {
      EXPECT_FALSE(contains(screen, "edit form comp")) << screen;
    }
  }
  // kel left, its session written; no failure marker left behind.
  EXPECT_TRUE(home.exists(project + "kel.000"));
  EXPECT_FALSE(home.exists(project + "kelnotok.000"));
  EXPECT_FALSE(contains(screen, "edit form comp")) << screen;

  // The installed quill finds its help file in the kit's share/korvex,
  // with nothing added to PATH for it.
  terminal.send_keys({"-l", "quill"});
  terminal.send_keys({"Enter"});
  ASSERT_TRUE(terminal.wait_for("Quill-BRISA", 10000)) << terminal.capture();
  terminal.send_keys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  terminal.send_keys({"-l", "?"});
  EXPECT_TRUE(terminal.wait_for("quill - the Korvex Ada text editor", 10000)) << terminal.capture();
  terminal.send_keys({"C-x", "C-c"});
  EXPECT_TRUE(terminal.wait_for("$ ", 10000)) << terminal.capture();
}

}  // namespace
