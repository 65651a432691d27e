// libFuzzer target: any bytes as a start-up file ("quill.rc"), run by the
// macro language on a headless screen with an in-memory file system and no
// real commands. Keys asked for by the file get ^G; a file that loops is
// interrupted by a ^G that arrives after a while, as a user would stop it.
// Nothing may crash, hang or leak.
#include <cstdint>
#include <string>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/keys.h"
#include "dos/process.h"
#include "dos/screen.h"
#include "quill/display.h"
#include "quill/editor.h"
#include "quill/startup.h"

namespace {

// A keyboard whose user presses ^G after `patience` looks at it, and
// answers every key read with ^G.
class ImpatientKeys : public dos::KeySource {
 public:
  dos::PcKey read_key() override {
    if (++reads_ > 10000) throw dos::ScriptExhausted();
    return dos::PcKey::character(7);
  }
  bool key_ready() override { return ++looks_ > kPatience; }

 private:
  static constexpr long kPatience = 2000;
  long looks_ = 0;
  long reads_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dos::HeadlessScreen screen;
  ImpatientKeys keys;
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  dos::RecordingProcessRunner processes;
  fs.put("quill.rc", std::string(reinterpret_cast<const char*>(data), size));
  fs.put("other.txt", "one\r\ntwo\r\n");
  env.set("KXQUILL_LOCALRC", "1");
  quill::Editor editor(screen, keys, fs, env, processes);
  editor.pause_on_terminal = [](std::string_view) {};
  if (!editor.start()) return 0;
  try {
    quill::apply_command_line(editor, {"other.txt"});
    editor.display.update(true);
  } catch (const dos::ScriptExhausted&) {
  }
  return 0;
}
