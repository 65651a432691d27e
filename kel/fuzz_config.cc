// libFuzzer target: any bytes as "kcf.000". The reader either gives a
// configuration with at least one unit or ends the shell with its error;
// nothing may crash, hang or escape as another exception.
#include <cstdint>
#include <string_view>

#include "dos/text.h"
#include "kel/config.h"
#include "kel/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kel::UnitTable table;
  try {
    const kel::Configuration config = kel::parse_configuration(dos::split_text(bytes).lines, table, 10);
    if (table.empty()) __builtin_trap();
    const int columns = config.column_count();
    if (columns < 7 || columns > 10) __builtin_trap();
  } catch (const kel::Fatal&) {
  }
  return 0;
}
