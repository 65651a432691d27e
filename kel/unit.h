// A compilation unit of the program being developed, with its ten cell
// statuses and its links to subunits and withed units.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kel {

// Unit names compare ignoring the case of a-z; this is the key they are
// indexed under.
std::string fold_name(std::string_view name);
bool same_name(std::string_view a, std::string_view b);

enum class Status : uint8_t {
  none = 0,     // nothing known; the step was never done
  done = 1,     // done and up to date
  pending = 2,  // must be done (again)
  na = 3,       // does not apply to this unit
  preview = 4,  // a done cell the previewed action would make pending
};

constexpr int kColumns = 10;
// Columns of the grid. A part (spec, body) is three columns in a row: edit,
// format, compile; the link follows, then the user's own tools.
constexpr int kSpecEdit = 1, kSpecFormat = 2, kSpecCompile = 3, kBodyEdit = 4, kBodyFormat = 5, kBodyCompile = 6,
              kLink = 7, kFirstUserColumn = 8;
// The distance from a spec column to the same step of the body.
constexpr int kSpecToBody = kBodyEdit - kSpecEdit;

// The edit and format columns of the part a format or compile column is in.
constexpr int edit_column_of_format(int format) { return format - 1; }
constexpr int edit_column_of(int compile) { return compile - 2; }
// The same step in the body columns, for a spec column.
constexpr int body_column_of(int spec_column) { return spec_column + kSpecToBody; }

struct UnitNode;

struct WithLink {
  UnitNode* unit;
  bool from_body;  // false: named in the spec (or in both)
};

// The with links of a unit, each unit name once, with an index by name.
class WithList {
 public:
  const std::vector<WithLink>& links() const { return links_; }
  std::vector<WithLink>& links() { return links_; }
  bool empty() const { return links_.empty(); }
  size_t size() const { return links_.size(); }
  void clear();
  void append(UnitNode* unit, bool from_body);
  // The first link whose unit has this name, or null.
  WithLink* find(std::string_view name);

 private:
  std::vector<WithLink> links_;
  std::unordered_map<std::string, size_t> by_name_;
};

struct UnitNode {
  std::string name;
  std::string spec_file, body_file;
  std::string spec_dir, body_dir;
  std::string extra_1, extra_2, extra_3;
  std::array<Status, kColumns + 1> status{};  // indexed 1-10
  int scroll_top = 10;
  bool on_path = false;
  bool expanded = false;
  bool check_subunits = true;
  UnitNode* parent = nullptr;
  std::deque<UnitNode*> subunits;
  WithList withs;

  Status& cell(int column) { return status[column]; }
  Status cell(int column) const { return status[column]; }
  bool has_children() const { return !subunits.empty() || !withs.empty(); }
};

// Adds `sub` to the subunits of `unit` (at the front or the back) unless the
// link would make the subunit graph cyclic (a unit its own subunit, directly
// or through others): every walk over subunits would then never end.
bool add_subunit(UnitNode& unit, UnitNode& sub, bool at_front);

// The default source file base name of a unit: its whole name (a name
// cut to 8 characters would name another file), a dot of a child unit's
// name written as "-" as the compiler names its files (Shapes.Circles is
// shapes-circles).
std::string default_file_name(std::string_view name);

// True for the units of the compiler's predefined library (Ada, System,
// Interfaces and their children, the Ada 83 library units such as TEXT_IO):
// a program withs them but has no source of them to edit or compile.
bool is_predefined_unit(std::string_view name);

}  // namespace kel
