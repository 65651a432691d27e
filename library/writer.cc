/*
 * Turns a loaded library into the bytes of a library file and writes them to the main file. An
 * encoder numbers the table's units, then writes each one in full where it is first met and as a
 * reference to its ordinal afterwards. Its progress is kept in marks on the units themselves, so
 * encoding changes the model. The store encodes everything in memory before touching the file,
 * which gives it the exact size to reserve.
 */
#include "library/writer.h"

#include "library/messages.h"
#include "library/store.h"

namespace library {

void renumber(LoadedLibrary& library) {
  int32_t counter = 0;
  library.for_each_unit([&](UnitEntry* u) {
    u->ordinal = ++counter;
    u->library_level = false;
  });
  // Keeps the table's change count beside the ordinals, so the numbering can be matched to the
  // state of the table it was made for.
  library.renumbered_at = library.table_changes();
}

namespace {

class Encoder {
 public:
  Encoder(LoadedLibrary& library, const LibraryNameOf& library_name_of)
      : library_(library), library_name_of_(library_name_of) {
    // Each encoder takes a new pass number and compares the units' marks with it, so marks from
    // earlier runs need no clearing.
    static uint32_t passes = 0;
    pass_ = ++passes;
  }

  void integer(int32_t v) { encode_integer(out, v); }
  // Goes through uint16_t so that a negative value is written as its unsigned 16-bit form: -1
  // becomes 65535.
  void unsigned16(int16_t v) { integer(int32_t(uint16_t(v))); }
  void flag(bool v) { integer(v ? 1 : 0); }
  void text(std::string_view s) { encode_string(out, s); }
  void stamp(const DateStamp& s) {
    integer(s.day);
    integer(s.seconds);
    integer(s.tick);
  }
  // Has no count; the end code closes the list, and an empty list is the end code alone.
  void augments(const std::vector<AugmentItem>& items) {
    for (const AugmentItem& item : items) {
      integer(CODE_AUGMENT);
      integer(item.augment_kind);
      text(item.augment_text);
    }
    integer(CODE_END);
  }

  void header(const LibraryHeader& h) {
    integer(CODE_HEADER);
    integer(kLibraryMagic);
    integer(kWrittenVersion);
    integer(h.system_code);
    integer(h.machine_code);
    text(h.title);
    text(h.note);
    stamp(h.created);
    unsigned16(h.created_by);
    stamp(h.updated);
    unsigned16(h.updated_by);
    flag(h.locked);
    stamp(h.locked_on);
    unsigned16(h.locked_by);
    integer(h.max_link_name);
    integer(h.max_file_name);
    text(h.last_linker_name);
    text(h.last_file_name);
    text(h.default_compiler);
    text(h.aux_directory);
    augments(h.link_augments);
    text(h.object_archive);
    text(h.atr_archive);
    unsigned16(h.reserved_code);
    text(h.config_file);
  }

  void symbol_table() {
    int32_t counter = 0;
    // All units are numbered and marked before the first is written, because a dependency can pull
    // a later unit forward and it must already carry its final ordinal.
    library_.for_each_unit([&](UnitEntry* u) {
      u->ordinal = ++counter;
      u->library_level = false;
      u->table_pass = pass_;
    });
    // Units outside the table are numbered on from here: after a table of three, the first gets 4.
    next_ordinal_ = counter;
    // A unit already written inside an earlier one leaves just a reference at its own place in the
    // table.
    library_.for_each_unit([&](UnitEntry* u) { unit(u, CODE_UNIT); });
    integer(CODE_END);
  }

  // Must run after the symbol table in the same encoder, so that units written there become
  // references here. Entries without a unit are dropped whole.
  void obsolete_table(const std::vector<ObsoleteEntry>& entries) {
    for (const ObsoleteEntry& e : entries) {
      if (e.unit == nullptr) continue;
      integer(CODE_OBSOLETE);
      text(e.library_name);
      unit(e.unit, CODE_UNIT);
    }
    integer(CODE_END);
  }

  std::string out;

 private:
  bool local(const UnitEntry* u) const { return u->unit_library == library_.library_index; }

  // Writes a unit as a reference when it was written before, else in full
  // with everything nested in it (explicit stack, as in the reader).
  void unit(UnitEntry* first, int32_t code) {
    if (reference(first)) return;
    // The steps run in this order for each unit, and a unit without a body ends after the first.
    // The next index starts at 0 again for each list.
    enum class Step { unit_dependencies, body_dependencies, subunits };
    struct Frame {
      UnitEntry* unit;
      Step step;
      size_t next;
    };
    std::vector<Frame> stack;
    begin_unit(first, code);
    stack.push_back({first, Step::unit_dependencies, 0});
    while (!stack.empty()) {
      // Pushing onto the stack may move the frames and make this reference invalid. That is why
      // next is advanced before a push and the loop starts over right after one.
      Frame& frame = stack.back();
      UnitEntry* u = frame.unit;
      if (frame.step == Step::subunits) {
        std::vector<UnitEntry*>& subunits = u->body->subunits;
        if (frame.next < subunits.size()) {
          UnitEntry* sub = subunits[frame.next++];
          if (!reference(sub)) {
            // A subunit that is also in the table is written as an ordinary unit. Otherwise it
            // gets the subunit code and keeps the ordinal it already has.
            begin_unit(sub, sub->table_pass == pass_ ? CODE_UNIT : CODE_SUBUNIT);
            stack.push_back({sub, Step::unit_dependencies, 0});
          }
          continue;
        }
        integer(CODE_END);
        stack.pop_back();
        continue;
      }
      std::vector<Dependency>& list =
          frame.step == Step::unit_dependencies ? u->dependencies : u->body->dependencies;
      if (frame.next < list.size()) {
        const Dependency& d = list[frame.next++];
        // Skipped before the dependency code goes out, so an unresolved target leaves no trace in
        // the list.
        if (d.target == nullptr) continue;
        integer(CODE_DEPENDENCY);
        integer(d.dep_class);
        // A unit of another library is named by unit and library and never entered, so its own
        // dependencies stay out of this file.
        if (!local(d.target)) {
          integer(CODE_NONLOCAL_REF);
          text(d.target->unit_name);
          text(library_name_of_(*d.target));
          continue;
        }
        if (!reference(d.target)) {
          begin_unit(d.target, CODE_UNIT);
          stack.push_back({d.target, Step::unit_dependencies, 0});
        }
        continue;
      }
      integer(CODE_END);
      if (frame.step == Step::body_dependencies) {
        frame.step = Step::subunits;
        frame.next = 0;
        continue;
      }
      // The end code here stands where the body code would be and tells that there is no body.
      if (!u->body) {
        integer(CODE_END);
        stack.pop_back();
        continue;
      }
      body(*u->body);
      frame.step = Step::body_dependencies;
      frame.next = 0;
    }
  }

  // Writes the reference itself when it returns true; on false nothing has been written and the
  // caller must write the unit in full.
  bool reference(UnitEntry* u) {
    if (u->write_pass != pass_) return false;
    integer(CODE_UNIT_REF);
    integer(u->ordinal);
    return true;
  }

  void begin_unit(UnitEntry* u, int32_t code) {
    // Marked before its dependencies are walked, which is what ends cycles: if A needs B and B
    // needs A, the output is A, B inside it, then a reference to A.
    u->write_pass = pass_;
    // A unit outside the table that is written in full gets an ordinal of
    // its own, so that references to it cannot meet another unit.
    if (code == CODE_UNIT && u->table_pass != pass_) u->ordinal = ++next_ordinal_;
    // From here the order of fields is the file format. The dependency list and body are left to
    // the caller, which writes them step by step.
    integer(code);
    integer(u->ordinal);
    integer(u->unit_kind);
    flag(u->uses_tasking);
    flag(u->obsolete);
    flag(u->needs_body);
    flag(u->can_be_main);
    flag(u->uses_debugger);
    flag(u->generic);
    flag(u->has_spec_init);
    flag(u->has_body_init);
    integer(u->aux_mode);
    flag(u->body_is_spec);
    for (int16_t o : u->ordinals) integer(o);
    // Unlike the augments, this list is preceded by its count and has no end code.
    integer(int32_t(u->aux_numbers.size()));
    for (int16_t n : u->aux_numbers) unsigned16(n);
    integer(u->aux_value);
    stamp(u->entered);
    unsigned16(u->entered_by);
    stamp(u->changed);
    unsigned16(u->changed_by);
    text(u->source_directory);
    text(u->source_file);
    text(u->unit_name);
    text(u->internal_link_name);
    text(u->host_file_name);
    text(u->host_body_file_name);
    integer(u->aux_tag);
    augments(u->object_augments);
  }

  // Writes the fixed fields alone; the body's dependencies and subunits follow from the unit loop.
  void body(const BodyEntry& b) {
    integer(CODE_BODY);
    flag(b.obsolete);
    integer(b.aux_flag);
    text(b.source_directory);
    text(b.source_file);
    stamp(b.entered);
    unsigned16(b.entered_by);
    stamp(b.changed);
    unsigned16(b.changed_by);
  }

  LoadedLibrary& library_;
  const LibraryNameOf& library_name_of_;
  uint32_t pass_ = 0;
  int32_t next_ordinal_ = 0;
};

}  // namespace

std::string encode_library(const LibraryHeader& header, LoadedLibrary& library, const std::list<LibraryLink>& links,
                           const std::vector<ObsoleteEntry>& obsolete, const LibraryNameOf& library_name_of) {
  Encoder e(library, library_name_of);
  // The sections have no titles, so their order and the end code after each list are what tells
  // them apart. A section with no entries still needs its end code.
  e.header(header);
  e.symbol_table();
  for (const UserEntry& user : library.user_list) {
    e.integer(CODE_USER);
    e.unsigned16(user.user_number);
    e.unsigned16(user.user_id);
    e.text(user.user_name);
    e.unsigned16(user.group_id);
    e.text(user.group_name);
  }
  e.integer(CODE_END);
  for (const LibraryLink& link : links) {
    e.integer(CODE_LINK);
    e.text(link.link_directory);
    e.text(link.link_file);
  }
  e.integer(CODE_END);
  e.obsolete_table(obsolete);
  e.integer(CODE_END);
  return std::move(e.out);
}

void Store::write_library(bool force) {
  // An archived library is refused unless forced, and this check comes before the one for a loaded
  // library.
  if (!force && !main_header_.object_archive.empty()) {
    messages_.error_with_name("updating archived library", main_file_name_);
    return;
  }
  if (main_library_ == nullptr) return;
  // Encoding first means the old file is still untouched here, and the size is known for the
  // reservation below.
  std::string bytes = encode_library(main_header_, *main_library_, link_list_, obsolete_list_,
                                     [this](const UnitEntry& target) {
                                       LoadedLibrary* owner = library_by_index(target.unit_library);
                                       return owner ? owner->library_file_name : std::string();
                                     });
  // Paired with the restore at the end. The failure branches report and fall through instead of
  // returning, so that the restore is reached.
  blocks_.break_off();
  if (!blocks_.open_block_writer(main_file_name_)) {
    messages_.error_with_name("cannot write to library file", main_file_name_);
  } else if (!blocks_.reserve((int64_t(bytes.size()) + kBlockSize - 1) / kBlockSize * kBlockSize)) {
    // No room for the new contents: leave the file as it is.
    messages_.error_with_name("error writing file", main_file_name_);
    blocks_.abandon_writer();
  } else {
    blocks_.write_bytes(bytes);
    blocks_.close_block_writer();
  }
  // Cleared after a failed write as well; the two early returns above leave it as it was.
  opened_for_update_ = false;
  blocks_.break_restore();
}

}  // namespace library
