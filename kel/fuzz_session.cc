// libFuzzer target: any bytes as "kel.000". A session that reads must write
// a file that reads back into the same tree (the second writing gives the
// same bytes); a malformed one ends the shell with its error. Nothing may
// crash, hang or escape as another exception, however deep the tree.
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/text.h"
#include "kel/fatal.h"
#include "kel/session_file.h"

namespace {

// The state after the configuration of one main unit was read.
void configure(kel::ShellState& state) {
  kel::UnitNode& main = state.units.make_unit("MAIN", state.visible_rows);
  state.units.append(&main);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kel::ShellState state;
  configure(state);
  try {
    kel::parse_session(dos::split_text(bytes).lines, state);
  } catch (const kel::Fatal&) {
    return 0;
  }
  const std::string written = kel::format_session(state);
  kel::ShellState again;
  configure(again);
  try {
    kel::parse_session(dos::split_text(written).lines, again);
  } catch (const kel::Fatal&) {
    __builtin_trap();
  }
  if (kel::format_session(again) != written) __builtin_trap();
  return 0;
}
