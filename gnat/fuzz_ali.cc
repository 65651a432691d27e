// libFuzzer target: the .ali reader takes any bytes without crashing, and
// what it gives back is consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gnat/ali.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto ali = gnat::parse_ali(text);
  if (ali) {
    if (ali->units.empty()) std::abort();
    for (const gnat::AliUnit& u : ali->units) {
      if (u.part == gnat::Part::none) std::abort();
      ali->source(u.source_file);
      ali->read_body_of(u.name);
    }
    for (const gnat::AliSource& s : ali->sources) gnat::stamp_seconds(s.stamp);
  }
  return 0;
}
