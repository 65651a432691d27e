// Letter case changes for one run of text (a word, a string, a comment).
#pragma once

#include "sorel/configuration.h"

namespace sorel {

class Recaser {
 public:
  explicit Recaser(CaseMode mode) : mode_(mode) {}

  // Recases text[index], the next character of the run. text[index - 1]
  // is the character before it (the caller keeps a blank in front of the
  // first character of a line).
  void apply(char* text, int index) {
    const bool first = first_;
    first_ = false;
    char& c = text[index];
    switch (mode_) {
      case CaseMode::lower:
        c = to_lower(c);
        break;
      case CaseMode::upper:
        c = to_upper(c);
        break;
      case CaseMode::capitalised:
        c = first ? to_upper(c) : to_lower(c);
        break;
      case CaseMode::unchanged:
        break;
      case CaseMode::capitalised_parts:
        c = is_alphanumeric(text[index - 1]) ? to_lower(c) : to_upper(c);
        break;
    }
  }

  static char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  static char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
  static bool is_alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }

 private:
  CaseMode mode_;
  bool first_ = true;
};

}  // namespace sorel
