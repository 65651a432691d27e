#include "install/trell.h"

#include <memory>

#include "dos/text.h"

namespace install {

std::string replace_all(std::string line, const std::string& old_text, const std::string& new_text) {
  if (old_text.empty() || old_text == new_text) return line;
  size_t from = 0;
  for (;;) {
    size_t at = line.find(old_text, from);
    if (at == std::string::npos) return line;
    line.replace(at, old_text.size(), new_text);
    from = at + new_text.size();
  }
}

std::string name_in_directory(const std::string& directory, const std::string& file) {
  return directory + dos::split_dos_name(file).second;
}

namespace {

enum class CopyResult { done, cannot_create, cannot_read, cannot_write };

// Copies `input` to `output` through a new file beside `output` that takes
// its place only when complete: an error leaves `output` as it was, and an
// output that names the input itself never destroys it.
CopyResult copy_replacing(dos::FileSystem& fs, dos::File& source, const std::string& output,
                          const std::string& old_text, const std::string& new_text) {
  dos::FileReplacement target(fs, output);
  if (target.error() != dos::DosError::none) return CopyResult::cannot_create;
  dos::LineReader reader(source, dos::kRewrittenFile);
  std::unique_ptr<dos::LineWriter> writer;
  std::string line;
  bool first = true;
  while (reader.next(line)) {
    // The copy keeps the line ends of the file it read, known after its
    // first line.
    if (first) writer = std::make_unique<dos::LineWriter>(target.file(), reader.style());
    first = false;
    writer->write_line(replace_all(line, old_text, new_text));
  }
  CopyResult result = CopyResult::done;
  if (reader.error() != dos::DosError::none) result = CopyResult::cannot_read;
  if (writer && writer->flush() != dos::DosError::none && result == CopyResult::done)
    result = CopyResult::cannot_write;
  writer.reset();
  if (result != CopyResult::done) return result;  // the new file is removed with `target`
  dos::DosError committed = target.commit();
  if (committed == dos::DosError::none) return CopyResult::done;
  // A failed close is a write failure; a failed replace, one of creating.
  return committed == dos::DosError::write_fault ? CopyResult::cannot_write : CopyResult::cannot_create;
}

}  // namespace

int run_trell(const std::vector<std::string>& args, dos::FileSystem& fs, std::ostream& out) {
  if (args.size() < 4) {
    out << "usage: trell new_dir old_string new_string [files ...] \n";
    return 1;
  }
  std::string directory = args[0];
  // Either separator ends a directory name on this host.
  if (directory.empty() || (directory.back() != '\\' && directory.back() != '/')) directory += '\\';
  const std::string& old_text = args[1];
  const std::string& new_text = args[2];
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& input = args[i];
    auto source = fs.is_directory(input) ? dos::Result<std::unique_ptr<dos::File>>(dos::DosError::access_denied)
                                         : fs.open(input, dos::Access::read);
    if (!source) {
      out << input << ": file not found\n";
      return 1;
    }
    const std::string output = name_in_directory(directory, input);
    out << "new name = " << output << "\n";
    CopyResult result = copy_replacing(fs, **source, output, old_text, new_text);
    (*source)->close();
    switch (result) {
      case CopyResult::done:
        break;
      case CopyResult::cannot_create:
        out << output << ": cannot create\n";
        return 1;
      case CopyResult::cannot_read:
        out << input << ": cannot read\n";
        return 1;
      case CopyResult::cannot_write:
        out << output << ": cannot write\n";
        return 1;
    }
  }
  return 0;
}

}  // namespace install
