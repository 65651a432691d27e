// The zon definitions: name = value lines from a definitions text file or
// from the zon program's -E output, with $name expansion.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quern/messages.h"

namespace dos {
class FileSystem;
}

namespace quern {

class ZonDefinitions {
 public:
  // Runs a program with its arguments; true when it ran and exited with 0.
  using RunProgram = std::function<bool(const std::string&, const std::vector<std::string>&)>;
  // Whether a file of that name exists, for a temporary name that clashes
  // with none.
  using FileExists = std::function<bool(const std::string&)>;

  ZonDefinitions(dos::FileSystem& fs, Messages& messages, RunProgram run, FileExists exists)
      : fs_(fs), messages_(messages), run_(std::move(run)), exists_(std::move(exists)) {}

  // Opens the definitions from a text file or the zon program ("lib" in the
  // path tries the text file first). Earlier definitions are discarded.
  bool open(const std::string& path);
  bool is_open() const { return open_; }
  void close();

  // Defines with mode '=' (replace) or '+' (append after a blank).
  void define(const std::string& name, const std::string& value, char mode);
  // A definitions line; ignored when it is not one.
  void define_line(const std::string& line);
  bool read_text_file(const std::string& name);
  bool ask_program(const std::string& program);

  // The value with every $name and $(name) expanded; nothing when undefined,
  // too long or referring to itself without end.
  std::optional<std::string> value(const std::string& name);

 private:
  const std::string* lookup(const std::string& name);
  std::string temporary_name();

  dos::FileSystem& fs_;
  Messages& messages_;
  RunProgram run_;
  FileExists exists_;
  std::unordered_map<std::string, std::string> definitions_;
  bool open_ = false;
  std::string last_file_read_;
  bool default_read_ = false;
  bool keep_existing_ = false;
};

}  // namespace quern
