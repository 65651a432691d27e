/*
 * Scans the fixed table of user variables from the start; adding takes the first free slot without
 * checking for duplicates, so look up first.
 */
#include "quill/macro_language.h"

namespace quill {

UserVariable* MacroLanguage::find_user_variable(std::string_view name) {
  for (UserVariable& v : user_variables_)
    if (!v.name.empty() && v.name == name) return &v;
  return nullptr;
}

UserVariable* MacroLanguage::add_user_variable(std::string_view name) {
  for (UserVariable& v : user_variables_) {
    if (v.name.empty()) {
      v.name = std::string(name);
      return &v;
    }
  }
  return nullptr;
}

}  // namespace quill
