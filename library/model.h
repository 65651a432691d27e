// The program library model: the records of a library file and the loaded
// libraries that hold them.
//
// Records are plain structs joined by pointers. Every UnitEntry is owned by
// the LoadedLibrary it was read into (or created by, see new_unit()); bodies
// are owned by their unit. Dependencies and subunit lists only point.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "library/date_stamp.h"

namespace library {

// Entry codes: every record and every list terminator starts with one.
enum EntryCode : int32_t {
  CODE_HEADER = 0,
  CODE_UNIT = 1,
  CODE_UNIT_REF = 2,
  CODE_NONLOCAL_REF = 3,
  CODE_BODY = 4,
  CODE_DEPENDENCY = 5,
  CODE_LINK = 6,
  CODE_END = 7,
  CODE_SUBUNIT = 8,
  CODE_AUGMENT = 9,
  CODE_OBSOLETE = 10,
  CODE_USER = 11,
};

inline constexpr int32_t kLibraryMagic = 0x7F7F8080;
inline constexpr int32_t kWrittenVersion = 11;
inline constexpr int32_t kOldestVersion = 9;

// unit_kind values.
enum UnitKind : int32_t { KIND_SUBPROGRAM = 0, KIND_PACKAGE = 1, KIND_TASK_BODY = 2, KIND_OTHER = 3 };

// augment_kind values.
enum AugmentKind : uint8_t { AUGMENT_BEFORE = 0, AUGMENT_AFTER = 2, AUGMENT_END = 4 };

struct AugmentItem {
  uint8_t augment_kind = AUGMENT_BEFORE;
  std::string augment_text;
  friend bool operator==(const AugmentItem&, const AugmentItem&) = default;
};

struct UnitEntry;

struct Dependency {
  uint8_t dep_class = 0;       // non-zero is shown with a trailing "*"
  UnitEntry* target = nullptr;  // null while unresolved or when missing
  // The names of a non-local reference as read (empty for local targets);
  // kept for messages and for tools that look at unresolved references.
  std::string nonlocal_unit;
  std::string nonlocal_library;
};

struct BodyEntry {
  bool obsolete = false;
  uint8_t aux_flag = 0;
  std::string source_directory;
  std::string source_file;
  DateStamp entered;
  int16_t entered_by = 0;
  DateStamp changed;
  int16_t changed_by = 0;
  std::vector<Dependency> dependencies;
  std::vector<UnitEntry*> subunits;
  int unit_library = 0;
};

struct UnitEntry {
  // The fields a load touches for every unit come first, together.
  int32_t ordinal = 0;                 // see the note on ordinals in format.h
  int unit_library = 0;                // library_index of the library it came from
  bool library_level = false;          // transient: read as CODE_UNIT
  uint32_t table_pass = 0;             // transient: in the table being written
  uint32_t write_pass = 0;             // transient: written mark of a write
  std::string unit_name;  // compared exactly
  int32_t unit_kind = KIND_PACKAGE;
  bool uses_tasking = false;
  bool obsolete = false;
  bool needs_body = false;
  bool can_be_main = false;
  bool uses_debugger = false;
  bool generic = false;
  bool has_spec_init = false;
  bool has_body_init = false;
  int32_t aux_mode = 0;
  bool body_is_spec = false;
  std::array<int16_t, 4> ordinals{};
  std::vector<int16_t> aux_numbers;
  int16_t aux_value = 0;
  DateStamp entered;
  int16_t entered_by = 0;
  DateStamp changed;
  int16_t changed_by = 0;
  std::string source_directory;
  std::string source_file;
  std::string internal_link_name;
  std::string host_file_name;
  std::string host_body_file_name;
  int16_t aux_tag = 0;
  std::vector<AugmentItem> object_augments;
  std::vector<Dependency> dependencies;
  std::unique_ptr<BodyEntry> body;  // null: no body
};

struct UserEntry {
  int16_t user_number = 0;
  int16_t user_id = -1;  // -1 for none
  std::string user_name;
  int16_t group_id = -1;  // -1 for none
  std::string group_name;
  friend bool operator==(const UserEntry&, const UserEntry&) = default;
};

struct LibraryLink {
  std::string link_directory;
  std::string link_file;
  int linked_index = 0;  // library_index the link was loaded as; 0 before
  // link_directory followed by link_file, at most 255 characters.
  std::string joined() const;
};

struct ObsoleteEntry {
  std::string library_name;
  UnitEntry* unit = nullptr;
};

struct LibraryHeader {
  int32_t version = kWrittenVersion;
  uint8_t system_code = 4;    // msdos
  uint8_t machine_code = 12;  // i8086
  std::string title;
  std::string note;
  DateStamp created;
  int16_t created_by = 1;  // 1: the library keeps no users
  DateStamp updated;
  int16_t updated_by = 0;
  bool locked = false;
  DateStamp locked_on;
  int16_t locked_by = 0;
  int16_t max_link_name = 8;
  int16_t max_file_name = 8;
  std::string last_linker_name;
  std::string last_file_name;
  std::string default_compiler;
  std::string aux_directory;
  std::vector<AugmentItem> link_augments;
  std::string object_archive;
  std::string atr_archive;
  int16_t reserved_code = 0;
  std::string config_file;
};

// A header for a new, empty library created now (version 11, no users).
LibraryHeader fresh_header(const DateStamp& now);

inline constexpr int kUnitChains = 32;

// (length + first + last character code) mod 32; 0 for the empty name.
int name_hash(std::string_view name);

// One library file read into memory.
class LoadedLibrary {
 public:
  int library_index = 0;
  std::string library_file_name;
  std::string aux_directory;
  std::string object_archive;
  std::string atr_archive;
  std::vector<UserEntry> user_list;
  int unit_count = 0;

  LoadedLibrary() = default;
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // A new empty unit owned by this library (not yet in the table).
  UnitEntry* new_unit();
  // Puts the unit at the head of its chain, counts it, sets unit_library
  // (also of its body). The unit's name must not change while it is in the
  // table (the table is indexed by name).
  void add_unit(UnitEntry* unit);
  // Takes the unit out of the table (the record stays owned here).
  void remove_unit(UnitEntry* unit);
  // The first unit of that exact name in chain order, or null. Constant
  // time: the chains are indexed by name (the index is made by the first
  // lookup, so a listing that looks nothing up does not pay for it).
  UnitEntry* find_unit(std::string_view name) const;
  // Every unit of the table in chain order (chain 0 first, head first).
  std::vector<UnitEntry*> units() const;
  template <typename F>
  void for_each_unit(F&& f) const {
    for (const std::vector<UnitEntry*>& chain : unit_table_)
      for (auto u = chain.rbegin(); u != chain.rend(); ++u) f(*u);
  }
  // The user with that number, or null (also for number 0).
  const UserEntry* find_user(int number) const;

  // Counts the changes of the table (units added or removed), so that a
  // renumbering that would change nothing can be skipped.
  uint64_t table_changes() const { return table_changes_; }
  uint64_t renumbered_at = ~uint64_t(0);  // table_changes() at the last renumbering

 private:
  friend class Store;
  // A unit read from this library's file (unit_library already set), for a
  // chain computed by the reader.
  void add_read_unit(UnitEntry* unit, int chain);
  void index_unit(UnitEntry* unit) const;

  // The 32 chains keyed by name_hash(); each is kept with its head last, so
  // that putting a unit at the head is an append and a walk in chain order
  // reads memory in sequence.
  std::array<std::vector<UnitEntry*>, kUnitChains> unit_table_;
  std::deque<UnitEntry> records_;
  uint64_t table_changes_ = 0;
  // The first unit of each name in chain order, hashed by its name.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    size_t operator()(const UnitEntry* unit) const { return (*this)(std::string_view(unit->unit_name)); }
  };
  struct SameName {
    using is_transparent = void;
    static std::string_view name(std::string_view n) { return n; }
    static std::string_view name(const UnitEntry* u) { return u->unit_name; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return name(a) == name(b);
    }
  };
  mutable std::unordered_set<UnitEntry*, NameHash, SameName> index_;
  mutable bool indexed_ = false;
};

// Calls f(unit) for each unit of the list in order, asking for the record
// of a unit a few places ahead: walks in name or chain order meet records
// in an order unrelated to where they lie, and a large library does not fit
// in the caches.
template <typename F>
void for_each_prefetched(const std::vector<UnitEntry*>& units, F&& f) {
  constexpr size_t kPrefetchAhead = 8;
  for (size_t n = 0; n < units.size(); ++n) {
    if (n + kPrefetchAhead < units.size()) __builtin_prefetch(units[n + kPrefetchAhead]);
    f(units[n]);
  }
}

// The longest string the file format stores (one length byte).
inline constexpr size_t kMaxStringLength = 255;

// Splits a path at the last "/", ":" or "\": the directory keeps the
// separator; with no separator it is empty and the file part is the path.
std::string directory_part(std::string_view path);
std::string file_part(std::string_view path);
// A..Z to a..z, nothing else.
std::string lowercase_name(std::string_view text);
// a followed by b, cut at 255 characters.
std::string join_path(std::string_view a, std::string_view b);

}  // namespace library
