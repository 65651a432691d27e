// The shell's main loop: start-up, the screens and their commands, and
// saving the session at the end.
#pragma once

#include <functional>
#include <string_view>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "dos/screen.h"
#include "kel/actions.h"
#include "kel/shell_state.h"
#include "kel/tools.h"
#include "kel/tty.h"

namespace kel {

struct ShellHost {
  dos::FileSystem& fs;
  const dos::Environment& env;
  dos::ProcessRunner& runner;
  dos::Screen& screen;
  Tty& tty;
  // Waits for Return while a program's messages are on the suspended
  // terminal; when empty the prompt is shown on the shell's screen.
  std::function<void(std::string_view prompt)> pause_on_terminal;
};

class Shell : private ActionUi {
 public:
  explicit Shell(ShellHost host);
  // The whole run. Throws Fatal for an error that ends the shell.
  void main_loop();
  ShellState& state() { return state_; }

 private:
  void start_up();
  void fit_screen();
  bool command_loop();
  void draw_panel_and_header();
  void draw_grid();
  void show_message(std::string_view text, int look);
  void erase_message();
  dos::PcKey wait_for(dos::PcKey wanted);
  void subunit_switch();
  // A request that runs a program; false when only the grid is redrawn.
  bool run_request(ActionKind kind);

  void bell() override;
  void begin_request() override;
  void end_request() override;
  void before_program() override;
  void after_program() override {}
  void press_return() override;

  ShellHost host_;
  ShellState state_;
  ToolRunner tools_;
  ActionEngine engine_;
  bool suspended_ = false;
  // The request running keeps its programs' output on the screen.
  bool keep_output_ = false;
};

}  // namespace kel
