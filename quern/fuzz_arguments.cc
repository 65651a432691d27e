// libFuzzer target: any bytes as an argument file given with -a (which may
// name further argument files, itself included), read by the option scanner
// with the make tool's options. Nothing may crash or hang.
#include <cstdint>
#include <sstream>
#include <string>

#include "dos/files.h"
#include "quern/command_line.h"
#include "quern/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::FakeFileSystem fs;
  std::string text(reinterpret_cast<const char*>(data), size);
  fs.put("ARGS", text);
  fs.put("MORE", "-a\nARGS\n-Zask\n");
  std::ostringstream out;
  std::istringstream in("a comment\n");
  quern::Messages messages(out);
  quern::Settings settings;
  quern::OptionTables tables;
  try {
    quern::get_options({"-a", "ARGS", "main"}, fs, settings, tables, messages, in);
  } catch (const quern::QuernExit&) {
  }
  return 0;
}
