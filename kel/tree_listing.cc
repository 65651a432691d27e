#include "kel/tree_listing.h"

#include <vector>

#include "dos/text.h"

namespace kel {

namespace {

class Lister {
 public:
  std::vector<std::string> lines;

  // Lists `root`: a unit's subunits first, one dot deeper, then its own
  // line, then its withed units indented by three more blanks; a unit
  // already on the current path gets its line alone, which stops cycles.
  // The units being listed are kept on a stack of their own, so a tree of
  // any depth is listed without the program's stack growing with it.
  void list(UnitNode& root, bool from_body) {
    std::vector<Listing> open{{&root, from_body}};
    while (!open.empty()) {
      Listing& top = open.back();
      UnitNode& unit = *top.unit;
      if (top.next_subunit < unit.subunits.size()) {
        UnitNode& sub = *unit.subunits[top.next_subunit++];
        // A subunit already on the path is being listed further up: listing
        // it again would come back here without end.
        if (sub.on_path) {
          ++depth_;
          write_line(sub, top.from_body);
          --depth_;
          continue;
        }
        ++depth_;
        open.push_back({&sub, top.from_body});
        continue;
      }
      if (!top.line_written) {
        write_line(unit, top.from_body);
        top.line_written = true;
        indent_ += 3;
        unit.on_path = true;
      }
      if (top.next_with < unit.withs.size()) {
        const WithLink& with = unit.withs.links()[top.next_with++];
        if (with.unit->on_path)
          write_line(*with.unit, with.from_body);
        else
          open.push_back({with.unit, with.from_body});
        continue;
      }
      unit.on_path = false;
      indent_ -= 3;
      open.pop_back();
      // A unit listed as a subunit was one dot deeper than its body.
      if (!open.empty() && !open.back().line_written) --depth_;
    }
  }

 private:
  struct Listing {
    UnitNode* unit;
    bool from_body;
    size_t next_subunit = 0;
    size_t next_with = 0;
    bool line_written = false;
  };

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
