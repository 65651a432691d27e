// The state of the macro language between and during command lines: the
// line being executed, the directives' skipping and jumps, the buffer a
// macro is being stored into, the user variables and the settings only the
// language reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

struct UserVariable {
  std::string name;  // empty: a free slot
  std::optional<std::string> value;
};
constexpr size_t kUserVariables = 100;

class MacroLanguage {
 public:
  // The user variable called `name`, or null.
  UserVariable* find_user_variable(std::string_view name);
  // A free slot named `name`; null when all are taken.
  UserVariable* add_user_variable(std::string_view name);
  const std::array<UserVariable, kUserVariables>& user_variables() const { return user_variables_; }

  // While set, prompts take the next argument of `command_rest`.
  bool executing_line = false;
  std::string command_rest;
  int skip_depth = 0;
  std::string goto_label;
  bool storing_macro = false;
  std::string store_buffer;  // the name of the buffer being stored into
  bool debug = false;
  bool status = true;
  int16_t seed = 0;
  std::string palette;
  bool flicker = false;
  std::string adapter = "CGA";
  // Buffers and files being run inside each other.
  int run_depth = 0;

 private:
  std::array<UserVariable, kUserVariables> user_variables_;
};

}  // namespace quill
