// Test helpers for the shell's library: a console that records output and
// plays keys, and small builders of trees.
#pragma once

#include <string>
#include <vector>

#include "dos/keys.h"
#include "dos/testing.h"
#include "dos/text.h"
#include "kel/shell_state.h"
#include "kel/tty.h"

namespace kel::testing {

class RecordingTty : public Tty {
 public:
  explicit RecordingTty(std::string_view keys = "") : keys_(keys) {}
  void write(std::string_view bytes) override { output += bytes; }
  dos::PcKey read_key() override { return keys_.read_key(); }
  size_t keys_left() const { return keys_.remaining(); }
  std::string output;

 private:
  dos::ScriptedKeySource keys_;
};

// A DOS text file of these lines.
inline std::string dos_text(const std::vector<std::string>& lines) { return dos::join_lines(lines); }

// A shell state whose table holds units of these names (the first is the
// main unit and the root), with all columns shown.
inline UnitNode& add_unit(ShellState& state, const std::string& name) {
  UnitNode& unit = state.units.make_unit(name, state.visible_rows);
  state.units.append(&unit);
  return unit;
}

inline std::string statuses(const UnitNode& unit, int n = 10) {
  std::string s;
  for (int c = 1; c <= n; ++c) s += static_cast<char>('0' + static_cast<int>(unit.cell(c)));
  return s;
}

inline void set_statuses(UnitNode& unit, const std::string& digits) {
  for (size_t i = 0; i < digits.size(); ++i) unit.cell(static_cast<int>(i) + 1) = static_cast<Status>(digits[i] - '0');
}

// A tree `depth` units deep below its root MAIN: each unit links the next,
// alternately as a withed unit and as a subunit. The units from the root on.
inline std::vector<UnitNode*> deep_chain(ShellState& state, size_t depth) {
  std::vector<UnitNode*> chain{&add_unit(state, "MAIN")};
  state.set_roots(chain.front());
  for (size_t i = 1; i <= depth; ++i) {
    UnitNode& next = add_unit(state, "U" + std::to_string(i));
    if (i % 2 == 0)
      add_subunit(*chain.back(), next, false);
    else
      chain.back()->withs.append(&next, i % 3 == 0);
    chain.push_back(&next);
  }
  return chain;
}

// The depth of the trees that must not exhaust the program's stack.
constexpr size_t kDeepTree = 50000;

}  // namespace kel::testing
