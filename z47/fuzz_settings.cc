// libFuzzer target: any bytes as the editor's settings files. The first 64
// bytes are Z47SETUP.DEF, the next 64 the file's NAME.PGR, the rest the
// text being edited; a fixed round of keys then uses every field (tabs,
// margin and word wrap, special characters, printer strings, PROGRAM, KEY,
// saving under the extension). Nothing may crash, hang or exhaust memory.
#include <cstdint>
#include <string>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/keys.h"
#include "dos/printer.h"
#include "dos/screen.h"
#include "z47/editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  dos::HeadlessScreen screen;
  dos::ScriptedKeySource keys;
  dos::FakeFileSystem fs;
  dos::FakePrinter printer;
  dos::FakeEnvironment env;
  fs.put("Z47SETUP.DEF", bytes.substr(0, z47::kSettingsSize));
  if (bytes.size() > z47::kSettingsSize) fs.put("A.PGR", bytes.substr(z47::kSettingsSize, z47::kSettingsSize));
  if (bytes.size() > 2 * z47::kSettingsSize) {
    fs.put("A", bytes.substr(2 * z47::kSettingsSize));
    fs.put("A.TXT", bytes.substr(2 * z47::kSettingsSize));
  }
  keys.push(
      "<Tab><Tab><S-Tab>abcdefghij klmnopqrstuvwxyz abcdefghij klmnopqrstuvwxyz abcdefghij klmnopqrstu"
      "<C-F1><C-F5><C-F10><Ins>xy<Tab>z<Enter><F2><A-F3><A-F4><A-F2><C-End>w<Down><Down><End><Home>"
      "<F1>P<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>Y"
      "<F1>K<F1>W<F1>T<F1>E");
  z47::Editor editor({screen, keys, fs, printer, env}, z47::parse_command_line({"A"}));
  try {
    editor.run();
  } catch (const dos::ScriptExhausted&) {
  }
  return 0;
}
