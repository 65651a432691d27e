// libFuzzer target: any bytes as a zon definitions file, read and every
// tool name looked up with $ expansion; the same bytes as the zon
// program's -E answer. Nothing may crash or hang, and no value holds more
// than 255 characters.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dos/files.h"
#include "quern/messages.h"
#include "quern/zondefs.h"

namespace {

void look_up_all(quern::ZonDefinitions& definitions) {
  for (const char* name : {"lib", "bin", "drem", "zonprog", "x", "opts"}) {
    auto value = definitions.value(name);
    if (value && value->size() > 255) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  dos::FakeFileSystem fs;
  fs.put("zon.lib", text);
  fs.put("default", "x = $(lib)$bin\nopts + -q\n");
  std::ostringstream out;
  quern::Messages messages(out);
  auto exists = [&](const std::string& name) { return fs.exists(name); };
  {
    auto no_program = [](const std::string&, const std::vector<std::string>&) { return false; };
    quern::ZonDefinitions definitions(fs, messages, no_program, exists);
    if (definitions.open("zon.lib")) look_up_all(definitions);
  }
  // The zon program's answer: the temporary file it was asked to write.
  auto answer = [&](const std::string&, const std::vector<std::string>& arguments) {
    if (arguments.size() == 2) fs.put(arguments[1], text);
    return true;
  };
  quern::ZonDefinitions asked(fs, messages, answer, exists);
  if (asked.open("C:\\ZON\\ada.exe")) look_up_all(asked);
  return 0;
}
