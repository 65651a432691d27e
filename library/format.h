// The byte format of library files: integers, strings and the records of
// the header, the symbol table, the user list, the reference table and the
// obsolete symbol table.
//
// Ordinals: a unit's ordinal is held in 32 bits and written as its value.
// For libraries of up to 65535 units this is exactly the 16-bit unsigned
// form; larger libraries keep distinct ordinals instead of wrapping, so that
// references stay unambiguous. A negative stored ordinal is read as its
// 16-bit unsigned value, as a 16-bit reader would see it.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/block_store.h"
#include "library/model.h"

namespace library {

void encode_integer(std::string& out, int32_t value);
void encode_string(std::string& out, std::string_view text);  // cut at 255 bytes

// A non-local reference read but not resolved yet: the dependency to fill
// is list[index].
struct PendingNonlocal {
  std::string unit_name;
  std::string library_name;
  std::vector<Dependency>* list = nullptr;
  size_t index = 0;
};

// Reads one file's records through the current channel of a BlockStore.
// Store errors that the format defines are reported and reading goes on;
// an entry code out of range and a version below 9 are fatal.
class FormatReader {
 public:
  FormatReader(BlockStore& in, Messages& messages, std::string file_name)
      : in_(in), messages_(messages), file_name_(std::move(file_name)) {}

  // False when the first code or the magic is wrong (not a library).
  bool read_header(LibraryHeader& header);
  // The version the records are read by (12 and later read as 11).
  int32_t version() const { return version_; }

  // Units go into records owned by `library` and are listed in
  // library_level_units(); the store adds them to the table.
  void read_symbol_table(LoadedLibrary& library, std::vector<PendingNonlocal>& pending);

  // Where a library-level entry of the symbol table lies in the file: from
  // its code to the end of all that is nested in it, in file order.
  struct EntrySpan {
    int32_t ordinal;
    int64_t begin;
    int64_t end;
    UnitEntry* unit;  // null for an entry a skipper passed over
  };
  // The spans of the symbol table's entries are appended here.
  void record_spans(std::vector<EntrySpan>* spans) { spans_ = spans; }
  // Asked before a library-level entry at that offset is read: an entry it
  // returns stands for the one there, and the skipper has moved the input
  // past it (appending its spans); null reads it.
  using Skipper = std::function<UnitEntry*(int64_t begin)>;
  void set_skipper(Skipper skipper) { skipper_ = std::move(skipper); }
  // Asked for an ordinal no entry read so far has; null reports it missing.
  using OrdinalResolver = std::function<UnitEntry*(int32_t ordinal)>;
  void set_ordinal_resolver(OrdinalResolver resolver) { resolver_ = std::move(resolver); }
  struct ReadUnit {
    int32_t ordinal;
    UnitEntry* unit;
    int chain;  // name_hash() of its name, taken while the name was at hand
  };
  const std::vector<ReadUnit>& library_level_units() const { return library_level_; }
  void read_user_list(std::vector<UserEntry>& users);
  void read_reference_table(std::vector<LibraryLink>& links);
  // Entries whose unit has the name of an earlier entry's unit are skipped.
  void read_obsolete_table(LoadedLibrary& library, std::vector<ObsoleteEntry>& entries,
                           std::vector<PendingNonlocal>& pending);

 private:
  int32_t read_code();
  bool read_flag() { return in_.read_integer() != 0; }
  int16_t read_16() { return int16_t(in_.read_integer()); }
  DateStamp read_stamp();
  void read_augments(std::vector<AugmentItem>& items);
  UnitEntry* unit_by_ordinal(int32_t ordinal);
  // Reads a unit entry after its code (read at `begin`), with everything
  // nested in it.
  UnitEntry* read_unit(int32_t code, int64_t begin);
  // Reads a library-level entry at `begin` after its code, or what the
  // skipper gives for it.
  UnitEntry* read_or_skip(int64_t begin);
  UnitEntry* start_unit(int32_t code, int64_t begin);
  void end_table(int32_t code, const char* message);

  BlockStore& in_;
  Messages& messages_;
  std::string file_name_;
  int32_t version_ = kWrittenVersion;
  LoadedLibrary* library_ = nullptr;
  std::vector<PendingNonlocal>* pending_ = nullptr;
  void enter_ordinal(int32_t ordinal, UnitEntry* unit);
  // Ordinals are small and dense in practice: a table indexed by ordinal,
  // with a map for the rest.
  std::vector<UnitEntry*> ordinal_table_;
  std::unordered_map<int32_t, UnitEntry*> sparse_ordinals_;
  std::vector<ReadUnit> library_level_;
  std::vector<EntrySpan>* spans_ = nullptr;
  Skipper skipper_;
  OrdinalResolver resolver_;
};

}  // namespace library
