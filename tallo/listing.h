// The lines the lister prints: unit listings, header blocks, library
// listings, and the order units are printed in.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/utf8.h"

#include "library/store.h"
#include "tallo/options.h"

namespace tallo {

class Lister {
 public:
  Lister(library::Store& store, const Options& options, std::ostream& out,
         dos::Charset charset = dos::Charset::cp437)
      : store_(store), options_(options), out_(out), charset_(charset) {}

  // Sorted by name (ascending, bytes by code) or with by_date by changed
  // stamp (newest first); ties keep their order.
  std::vector<library::UnitEntry*> sorted(std::vector<library::UnitEntry*> units) const;

  // The unit and, as the options ask, its details, body and subunits.
  void unit_listing(const library::UnitEntry& unit, int indent);
  // unit_listing() of each unit at indent 0, in order; with `own_library`
  // the current library becomes each unit's own.
  void list_units(const std::vector<library::UnitEntry*>& units, bool own_library);
  // Heading, header block, links and the sorted units of one library.
  void library_listing(library::LoadedLibrary& library);
  void header_block(const library::LibraryHeader& header);

  // The library whose users the by-clauses name.
  void set_current_library(const library::LoadedLibrary* library) { current_ = library; }

 private:
  void unit_details(const library::UnitEntry& unit, int indent);
  std::string by_clause(int user_number);
  std::string dependency_line(const std::vector<library::Dependency>& dependencies) const;
  void blanks(int count);
  void line(int indent, std::string_view text);
  void quoted_line(int indent, std::string_view label, std::string_view value);
  // Writes text that may hold names, in the listing's character set.
  void write_text(std::string_view text);
  bool users_shown() const { return store_.main_header().created_by != 1; }

  library::Store& store_;
  const Options& options_;
  std::ostream& out_;
  dos::Charset charset_;
  const library::LoadedLibrary* current_ = nullptr;
  // Users by number, per library, built when first needed: a by-clause on
  // every line of a long listing must not search the user list each time.
  std::unordered_map<const library::LoadedLibrary*, std::unordered_map<int, const library::UserEntry*>> users_;
};

// "Generated for target" names; codes beyond the tables give their number.
std::string machine_name(int code);
std::string system_name(int code);

}  // namespace tallo
