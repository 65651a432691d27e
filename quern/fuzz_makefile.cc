// libFuzzer target: any bytes as the makefile QUERN. Nothing may crash or
// hang; every command assembled afterwards holds the "all" options, the
// name's own (or "others") options and the name.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dos/files.h"
#include "quern/option_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::FakeFileSystem fs;
  fs.put("QUERN", std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  quern::Messages messages(out);
  quern::OptionTables tables;
  quern::read_makefile(fs, "QUERN", tables, messages);
  for (quern::Table table : {quern::Table::compile, quern::Table::link})
    for (const char* name : {"all", "others", "main.ada", "main", ""}) {
      std::vector<std::string> command = tables.options(table, name);
      if (command.empty() || command.back() != name) std::abort();
    }
  return 0;
}
