// libFuzzer target: any bytes as ada.lib, read by the store and listed by
// the lister. Nothing may crash, hang or exhaust memory; a library the
// writer produced from whatever was read must read back without a report.
#include <cstdint>
#include <sstream>
#include <string>

#include "dos/files.h"
#include "library/messages.h"
#include "library/store.h"
#include "tallo/tallo.h"

namespace {

void list(dos::FakeFileSystem& fs, dos::FakeEnvironment& env, const std::vector<std::string>& args,
          std::ostringstream& out) {
  library::Messages messages("tallo", out);
  library::Store store(fs, env, messages);
  try {
    tallo::run(args, store, out);
  } catch (const library::StoreFatal&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ostringstream out;
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  fs.put("ada.lib", std::string(reinterpret_cast<const char*>(data), size));

  list(fs, env, {"-l", "-D", "-h", "-k", "-A"}, out);
  list(fs, env, {"-t", "-w", "a", "-d", "a", "-o", "bdfimt"}, out);
  out.str("");

  library::Messages written("fuzz", out);
  library::Store store(fs, env, written);
  try {
    if (!store.open_library("", {.for_update = true})) return 0;
    store.write_library(true);
  } catch (const library::StoreFatal&) {
    return 0;
  }
  // The written form reads back cleanly.
  out.str("");
  library::Messages read_back("fuzz", out);
  library::Store again(fs, env, read_back);
  try {
    if (!again.open_library("", {.without_links = true})) __builtin_trap();
  } catch (const library::StoreFatal&) {
    __builtin_trap();
  }
  if (read_back.error_seen()) __builtin_trap();
  return 0;
}
