// The compile and link option tables and the makefile that fills them.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "quern/messages.h"

namespace dos {
class FileSystem;
}

namespace quern {

enum class Table { compile = 0, link = 1 };

class OptionTables {
 public:
  struct Entry {
    std::string name;
    std::vector<std::string> options;
  };

  // Both tables with their "all" and "others" entries.
  OptionTables();

  // The entry for the name, created empty when missing.
  Entry& enter(Table table, const std::string& name);
  const Entry* lookup(Table table, const std::string& name) const;
  void add_to_all(Table table, const std::string& text);
  // The arguments of one command: "all" options, the name's own options
  // (or those of "others"), then the name.
  std::vector<std::string> options(Table table, const std::string& name) const;

 private:
  // Entries by exact name; a node table, so an entry stays where it is
  // while others are added.
  struct OneTable {
    std::unordered_map<std::string, Entry> entries;
    Entry* all = nullptr;
    Entry* others = nullptr;
  };
  OneTable& table(Table t) { return tables_[static_cast<int>(t)]; }
  const OneTable& table(Table t) const { return tables_[static_cast<int>(t)]; }
  std::array<OneTable, 2> tables_;
};

inline constexpr const char* kDefaultMakefileName = "QUERN";

// Reads the makefile into the tables; "can't open" when it cannot be opened.
void read_makefile(dos::FileSystem& fs, const std::string& name, OptionTables& tables,
                   Messages& messages);

}  // namespace quern
