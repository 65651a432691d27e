#include "kel/tree_listing.h"

#include <vector>

#include "dos/text.h"

namespace kel {

namespace {

class Lister {
 public:
  std::vector<std::string> lines;

  void list(UnitNode& unit, bool from_body) {
    for (UnitNode* sub : unit.subunits) {
      ++depth_;
      list(*sub, from_body);
      --depth_;
    }
    write_line(unit, from_body);
    indent_ += 3;
    unit.on_path = true;
    for (const WithLink& with : unit.withs.links()) {
      if (with.unit->on_path)
        write_line(*with.unit, with.from_body);
      else
        list(*with.unit, with.from_body);
    }
    unit.on_path = false;
    indent_ -= 3;
  }

 private:
  void write_line(const UnitNode& unit, bool from_body) {
    std::string line(indent_, ' ');
    line.append(depth_, '.');
    line += unit.name;
    if (!from_body) line += " *";
    lines.push_back(std::move(line));
  }

  size_t indent_ = 0;
  size_t depth_ = 0;
};

}  // namespace

std::string tree_listing_name(const UnitNode& unit) {
  return unit.body_file.substr(0, unit.body_file.find('.')) + ".tre";
}

std::string format_tree_listing(UnitNode& unit) {
  Lister lister;
  lister.list(unit, true);
  return dos::join_lines(lister.lines);
}

dos::DosError write_tree_listing(dos::FileSystem& fs, UnitNode& unit) {
  return dos::write_file_replacing(fs, tree_listing_name(unit), format_tree_listing(unit));
}

}  // namespace kel
