/*
 * Parses the arguments in one pass from left to right. A word that starts with '-' is a cluster of
 * option letters, and other words become requested units through request(). A bad letter or a
 * missing value is reported and the pass goes on, so the caller gets all that was understood.
 */
#include "tallo/options.h"

#include "library/messages.h"
#include "library/model.h"

namespace tallo {

bool Options::empty() const {
  return !(list_files || list_names || list_deps || list_times || list_misc || list_body || all_libraries ||
           recursive_links || show_header || show_links || by_date || dependency_query);
}

// The set tells whether a name is new and the vector keeps the order of first request. The match
// is exact, so parse_options() lower-cases names first.
void Options::request(const std::string& name) {
  if (requested_set_.insert(name).second) requested_units.push_back(name);
}

namespace {

void set_listing_letters(Options& o, const std::string& letters, library::Messages& messages) {
  for (char letter : letters) {
    switch (letter) {
      case 'b': o.list_body = true; break;
      case 'd': o.list_deps = true; break;
      case 'f': o.list_files = true; break;
      case 'i': o.list_names = true; break;
      case 'm': o.list_misc = true; break;
      case 't': o.list_times = true; break;
      default: messages.report("illegal listing option \"%c\"", {}, uint8_t(letter));
    }
  }
}

}  // namespace

Options parse_options(const std::vector<std::string>& args, library::Messages& messages) {
  Options o;
  size_t next = 0;
  // The value of an option letter: the next argument, if there is one.
  auto value = [&](std::string& into, const char* missing) {
    // The next word is taken as it stands, even with a leading '-': `-o -h` reads "-h" as listing
    // letters and reports both.
    if (next < args.size()) {
      into = args[next++];
      return true;
    }
    messages.error(missing);
    return false;
  };
  while (next < args.size()) {
    const std::string& arg = args[next++];
    // An empty word fails the size test and counts as the unit name "", while a lone "-" is
    // dropped.
    if (arg.size() < 2 || arg[0] != '-') {
      if (arg != "-") o.request(library::lowercase_name(arg));
      continue;
    }
    // Letters of one word draw their values in turn: `-dw alpha beta` gives alpha to -d and beta
    // to -w.
    for (size_t i = 1; i < arg.size(); ++i) {
      char letter = arg[i];
      std::string text;
      switch (letter) {
        case 'a': o.all_libraries = true; break;
        case 'A':
          o.all_libraries = true;
          o.recursive_links = true;
          break;
        case 'd':
          // Set before the value is sought, so a bare -d still counts as a query and holds back
          // the full listing.
          o.dependency_query = true;
          if (value(text, "Missing dependency name argument")) {
            o.dependency_named = true;
            o.dependency_name = library::lowercase_name(text);
          }
          break;
        case 'h': o.show_header = true; break;
        case 'k': o.show_links = true; break;
        case 'l':
          o.list_files = o.list_names = o.list_deps = o.list_times = o.list_misc = o.list_body = true;
          break;
        case 'L': value(o.library_name, "Missing library name argument"); break;
        case 'o':
          if (value(text, "Missing listing option argument")) set_listing_letters(o, text, messages);
          break;
        case 't': o.by_date = true; break;
        case 'w':
          if (value(text, "Missing with unitname argument")) {
            o.with_query = true;
            o.with_name = library::lowercase_name(text);
          }
          break;
        case 'D': o.debug_view = true; break;
        default: messages.report("illegal option \"%c\"", {}, uint8_t(letter));
      }
    }
  }
  return o;
}

}  // namespace tallo
