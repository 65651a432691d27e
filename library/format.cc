/*
 * Encodes integers and strings for library files and decodes a library's tables from a block
 * stream into units, links and users. read_header comes first, since the version it finds decides
 * which fields later entries have. The symbol table is next: it fills the ordinal tables through
 * which references, also those of the obsolete table, find their units. A unit may stand inline
 * wherever another refers to it, so reading one entry can read a whole tree of them.
 */
#include "library/format.h"

#include <algorithm>
#include <unordered_set>

#include "library/messages.h"

namespace library {

// Values 0 to 127 take one byte. Others take a byte of 0x80 plus the count, then that many bytes,
// highest first: 200 becomes 82 00 C8 and -1 becomes 81 FF.
void encode_integer(std::string& out, int32_t value) {
  if (value >= 0 && value < 0x80) {
    out += char(value);
    return;
  }
  uint8_t bytes[4];
  int n = 0;
  int32_t rest = value;
  for (;;) {
    uint8_t low = uint8_t(rest & 0xFF);
    bytes[n++] = low;
    rest >>= 8;  // arithmetic shift
    // Stops once the remaining bits only repeat the sign and the last byte's top bit shows that
    // same sign. For 200 the low byte C8 alone would read as negative, so a zero byte is added.
    if ((rest == 0 && low < 0x80) || (rest == -1 && low >= 0x80) || n == 4) break;
  }
  out += char(0x80 + n);
  while (n > 0) out += char(bytes[--n]);
}

// Longer text is cut without a message, because the length is written as a single byte.
void encode_string(std::string& out, std::string_view text) {
  if (text.size() > kMaxStringLength) text = text.substr(0, kMaxStringLength);
  out += char(text.size());
  out.append(text);
}

// ---------------------------------------------------------------- reading

int32_t FormatReader::read_code() {
  int32_t code = in_.read_integer();
  if (code < CODE_HEADER || code > CODE_USER) messages_.fatal("bad library; library entry code out of range");
  return code;
}

DateStamp FormatReader::read_stamp() {
  DateStamp stamp;
  stamp.day = in_.read_integer();
  stamp.seconds = in_.read_integer();
  stamp.tick = in_.read_integer();
  return stamp;
}

void FormatReader::read_augments(std::vector<AugmentItem>& items) {
  while (read_code() != CODE_END) {
    AugmentItem item;
    item.augment_kind = uint8_t(in_.read_integer());
    item.augment_text = in_.read_string();
    items.push_back(std::move(item));
  }
}

// The code has already been read. A wrong one is reported and still ends the table.
void FormatReader::end_table(int32_t code, const char* message) {
  if (code != CODE_END) messages_.error(message);
}

bool FormatReader::read_header(LibraryHeader& h) {
  // The first code is compared, not range-checked: any other file is simply
  // not a library.
  if (in_.read_integer() != CODE_HEADER) return false;
  if (in_.read_integer() != kLibraryMagic) return false;
  h.version = in_.read_integer();
  if (h.version < kOldestVersion) messages_.fatal_with_name("wrong version in library", file_name_);
  // A library newer than kWrittenVersion is read by the layout of that version, while h.version
  // keeps the number found in the file.
  version_ = std::min(h.version, kWrittenVersion);
  h.system_code = uint8_t(in_.read_integer());
  h.machine_code = uint8_t(in_.read_integer());
  if (version_ >= 10) {
    h.title = in_.read_string();
    h.note = in_.read_string();
    h.created = read_stamp();
    h.created_by = read_16();
    h.updated = read_stamp();
    h.updated_by = read_16();
    h.locked = read_flag();
    h.locked_on = read_stamp();
    h.locked_by = read_16();
  } else {
    h.title.clear();
    h.note.clear();
    // Before version 10 the header holds a single stamp, which serves for all three dates.
    h.updated = read_stamp();
    h.created = h.updated;
    h.locked_on = h.updated;
    h.created_by = 1;
    h.updated_by = 0;
    h.locked = false;
    h.locked_by = 0;
  }
  h.max_link_name = read_16();
  h.max_file_name = read_16();
  h.last_linker_name = in_.read_string();
  h.last_file_name = in_.read_string();
  h.default_compiler = in_.read_string();
  h.aux_directory = in_.read_string();
  // read_augments appends, so items from an earlier use of the header must go first.
  h.link_augments.clear();
  read_augments(h.link_augments);
  h.object_archive = in_.read_string();
  h.atr_archive = in_.read_string();
  h.reserved_code = read_16();
  h.config_file = in_.read_string();
  return true;
}

namespace {
// Bounds the table indexed by ordinal: a huge ordinal in a damaged file goes to the sparse map
// instead of forcing a huge allocation.
constexpr int32_t kDenseOrdinals = 1 << 22;
}

// The ordinal must not be negative; start_unit masks it first. A repeated ordinal replaces the
// earlier unit.
void FormatReader::enter_ordinal(int32_t ordinal, UnitEntry* unit) {
  if (ordinal >= kDenseOrdinals) {
    sparse_ordinals_[ordinal] = unit;
    return;
  }
  // Growing at least twofold keeps rising ordinals from copying the table each time.
  if (size_t(ordinal) >= ordinal_table_.size())
    ordinal_table_.resize(std::max(size_t(ordinal) + 1, ordinal_table_.size() * 2));
  ordinal_table_[size_t(ordinal)] = unit;
}

// Looks in the ordinal tables first and then asks resolver_, if there is one. Null means that the
// error has been reported, and callers must expect it.
UnitEntry* FormatReader::unit_by_ordinal(int32_t ordinal) {
  // Ordinals that went negative as 16-bit values are brought back, -1 to 65535, just as start_unit
  // does, so both sides use the same key.
  if (ordinal < 0) ordinal &= 0xFFFF;
  UnitEntry* unit = nullptr;
  if (ordinal < kDenseOrdinals) {
    if (size_t(ordinal) < ordinal_table_.size()) unit = ordinal_table_[size_t(ordinal)];
  } else {
    auto found = sparse_ordinals_.find(ordinal);
    if (found != sparse_ordinals_.end()) unit = found->second;
  }
  if (unit == nullptr && resolver_) unit = resolver_(ordinal);
  if (unit == nullptr) messages_.error("bad library, reference to missing library unit");
  return unit;
}

// Reads the fields of a unit entry up to its dependency list.
UnitEntry* FormatReader::start_unit(int32_t code, int64_t begin) {
  // Needs library_, which both symbol table readers set before they read a unit.
  UnitEntry* u = library_->new_unit();
  u->ordinal = in_.read_integer();
  if (u->ordinal < 0) u->ordinal &= 0xFFFF;
  u->unit_kind = in_.read_integer();
  u->uses_tasking = read_flag();
  u->obsolete = read_flag();
  u->needs_body = read_flag();
  u->can_be_main = read_flag();
  u->uses_debugger = read_flag();
  u->generic = read_flag();
  u->has_spec_init = read_flag();
  u->has_body_init = read_flag();
  u->aux_mode = in_.read_integer();
  if (version_ >= 11) u->body_is_spec = read_flag();
  for (int16_t& o : u->ordinals) o = read_16();
  // The count is not trusted for an allocation: an absurd count simply
  // reads on until the file ends.
  int32_t count = in_.read_integer();
  for (int32_t i = 0; i < count; ++i) u->aux_numbers.push_back(read_16());
  u->aux_value = read_16();
  u->entered = read_stamp();
  if (version_ >= 10) u->entered_by = read_16();
  u->changed = read_stamp();
  if (version_ >= 10) u->changed_by = read_16();
  u->source_directory = in_.read_string();
  u->source_file = in_.read_string();
  u->unit_name = in_.read_string();
  u->internal_link_name = in_.read_string();
  u->host_file_name = in_.read_string();
  // Before version 11 there is no separate name for the body, so the unit's own host file serves
  // for both.
  u->host_body_file_name = version_ >= 11 ? in_.read_string() : u->host_file_name;
  u->aux_tag = read_16();
  read_augments(u->object_augments);
  // Subunit entries are not entered here, so no reference can find them by ordinal. A unit is
  // entered before its dependencies are read, so that entries nested in it can refer back to it.
  if (code == CODE_UNIT) {
    u->library_level = true;
    enter_ordinal(u->ordinal, u);
    library_level_.push_back({u->ordinal, u, name_hash(u->unit_name)});
    // The end stays -1 until read_unit has read the whole entry.
    if (spans_) spans_->push_back({u->ordinal, begin, -1, u});
  }
  return u;
}

// The unit's code has been read, and begin is the offset of that code. When skipper_ returns a
// unit, reading goes on from where the stream then stands, so skipper_ must leave it behind the
// entry.
UnitEntry* FormatReader::read_or_skip(int64_t begin) {
  if (skipper_)
    if (UnitEntry* kept = skipper_(begin)) return kept;
  return read_unit(CODE_UNIT, begin);
}

UnitEntry* FormatReader::read_unit(int32_t code, int64_t begin) {
  // Inline entries nest as deep as the dependency chains of the library, so
  // the nesting is kept on an explicit stack rather than the call stack.
  enum class Step { unit_dependencies, body_dependencies, subunits };
  struct Frame {
    UnitEntry* unit;
    Step step;
    size_t span;  // its place in spans_, or npos
  };
  auto frame_of = [&](UnitEntry* unit, int32_t unit_code) {
    // Valid only directly after start_unit, while the unit's span is the last one. An index is
    // kept because spans_ may move its elements as it grows.
    size_t span = spans_ && unit_code == CODE_UNIT ? spans_->size() - 1 : std::string::npos;
    return Frame{unit, Step::unit_dependencies, span};
  };
  UnitEntry* first = start_unit(code, begin);
  std::vector<Frame> stack{frame_of(first, code)};
  while (!stack.empty()) {
    // Pushing a child may move the stack and leave this reference dangling, so each branch that
    // pushes continues at once. The parent takes up the same step again when the child is popped.
    Frame& frame = stack.back();
    UnitEntry* unit = frame.unit;
    if (frame.step == Step::subunits) {
      // Taken before the code is read, since skipper_ and the spans work with the offset where an
      // entry begins.
      int64_t at = in_.tell();
      int32_t sub = read_code();
      if (sub == CODE_UNIT && skipper_) {
        if (UnitEntry* kept = skipper_(at)) {
          // The body exists here: the subunit step is reached only through the body's
          // dependencies, after the body was made.
          unit->body->subunits.push_back(kept);
          continue;
        }
      }
      if (sub == CODE_SUBUNIT || sub == CODE_UNIT) {
        UnitEntry* child = start_unit(sub, at);
        unit->body->subunits.push_back(child);
        stack.push_back(frame_of(child, sub));
        continue;
      }
      if (sub == CODE_UNIT_REF) {
        // A missing subunit is left out of the list, whereas a missing dependency below stays in
        // it with a null target.
        if (UnitEntry* target = unit_by_ordinal(in_.read_integer())) unit->body->subunits.push_back(target);
        continue;
      }
      end_table(sub, "bad library, wrong code ends subunit list");
    } else {
      std::vector<Dependency>& list =
          frame.step == Step::unit_dependencies ? unit->dependencies : unit->body->dependencies;
      int32_t next = read_code();
      if (next == CODE_DEPENDENCY) {
        Dependency dependency;
        dependency.dep_class = uint8_t(in_.read_integer());
        int64_t at = in_.tell();
        int32_t target = read_code();
        if (target == CODE_UNIT && skipper_) {
          if (UnitEntry* kept = skipper_(at)) {
            dependency.target = kept;
            list.push_back(std::move(dependency));
            continue;
          }
        }
        if (target == CODE_UNIT) {
          UnitEntry* child = start_unit(CODE_UNIT, at);
          dependency.target = child;
          list.push_back(std::move(dependency));
          stack.push_back(frame_of(child, CODE_UNIT));
          continue;
        }
        if (target == CODE_UNIT_REF) {
          dependency.target = unit_by_ordinal(in_.read_integer());
          if (dependency.target == nullptr) messages_.error("bad library, missing dependency");
          list.push_back(std::move(dependency));
          continue;
        }
        if (target == CODE_NONLOCAL_REF) {
          dependency.nonlocal_unit = in_.read_string();
          dependency.nonlocal_library = in_.read_string();
          // Records the list and the index the new item is about to get, not its address, because
          // items move when the list grows. The size must therefore be taken before the push.
          pending_->push_back({dependency.nonlocal_unit, dependency.nonlocal_library, &list, list.size()});
          list.push_back(std::move(dependency));
          continue;
        }
        messages_.error("bad library, dependency reference");
        // The unexpected code is taken as the one that ends the list, and the unfinished
        // dependency is dropped.
        next = target;
      }
      end_table(next, "bad library, wrong code ends dependency list");
      if (frame.step == Step::body_dependencies) {
        frame.step = Step::subunits;
        continue;
      }
      int32_t body = read_code();
      if (body == CODE_BODY) {
        auto b = std::make_unique<BodyEntry>();
        b->obsolete = read_flag();
        b->aux_flag = uint8_t(in_.read_integer());
        b->source_directory = in_.read_string();
        b->source_file = in_.read_string();
        b->entered = read_stamp();
        if (version_ >= 10) b->entered_by = read_16();
        b->changed = read_stamp();
        if (version_ >= 10) b->changed_by = read_16();
        b->unit_library = unit->unit_library;
        unit->body = std::move(b);
        // The same frame goes on, now filling the body's own dependency list; the subunits follow
        // it.
        frame.step = Step::body_dependencies;
        continue;
      }
      if (body != CODE_END) messages_.error("bad library, wrong code for missing body");
    }
    // Older files do not store this flag. It is derived only here because the body has to be read
    // first.
    if (version_ < 11)
      unit->body_is_spec = unit->unit_kind == KIND_SUBPROGRAM && unit->body && unit->body->entered == unit->entered;
    // The end lies behind all the entries nested inline, so a unit's span encloses theirs.
    if (frame.span != std::string::npos) (*spans_)[frame.span].end = in_.tell();
    stack.pop_back();
  }
  return first;
}

void FormatReader::read_symbol_table(LoadedLibrary& library, std::vector<PendingNonlocal>& pending) {
  library_ = &library;
  pending_ = &pending;
  // Ordinals are particular to one library, so nothing may remain from a table read before.
  ordinal_table_.clear();
  sparse_ordinals_.clear();
  library_level_.clear();
  for (;;) {
    int64_t at = in_.tell();
    int32_t code = read_code();
    if (code == CODE_UNIT) {
      read_or_skip(at);
    } else if (code == CODE_UNIT_REF) {
      // The result is not needed: the lookup reports a missing unit or lets resolver_ supply it.
      unit_by_ordinal(in_.read_integer());
    } else {
      end_table(code, "bad library, wrong code at end of library symbol table");
      return;
    }
  }
}

void FormatReader::read_user_list(std::vector<UserEntry>& users) {
  int32_t code;
  while ((code = read_code()) == CODE_USER) {
    UserEntry user;
    user.user_number = read_16();
    user.user_id = read_16();
    user.user_name = in_.read_string();
    user.group_id = read_16();
    user.group_name = in_.read_string();
    users.push_back(std::move(user));
  }
  end_table(code, "bad library, wrong code at end of user list");
}

void FormatReader::read_reference_table(std::vector<LibraryLink>& links) {
  int32_t code;
  while ((code = read_code()) == CODE_LINK) {
    LibraryLink link;
    link.link_directory = in_.read_string();
    link.link_file = in_.read_string();
    links.push_back(std::move(link));
  }
  end_table(code, "bad library, wrong code at end of library reference table");
}

// Run this after read_symbol_table: the ordinal tables are kept, so that references find the units
// read there, while spans and skipping are turned off for good.
void FormatReader::read_obsolete_table(LoadedLibrary& library, std::vector<ObsoleteEntry>& entries,
                                       std::vector<PendingNonlocal>& pending) {
  library_ = &library;
  pending_ = &pending;
  // Only the symbol table's entries have spans, or are skipped.
  spans_ = nullptr;
  skipper_ = nullptr;
  // Starts with the names already in entries, so that a unit listed before is not added again.
  std::unordered_set<std::string> names;
  for (const ObsoleteEntry& e : entries)
    if (e.unit) names.insert(e.unit->unit_name);
  int32_t code;
  while ((code = read_code()) == CODE_OBSOLETE) {
    ObsoleteEntry entry;
    entry.library_name = in_.read_string();
    int64_t at = in_.tell();
    int32_t unit_code = read_code();
    if (unit_code == CODE_UNIT) {
      // An entry dropped later as a duplicate is still read in full, to bring the stream to the
      // next code.
      entry.unit = read_unit(unit_code, at);
    } else if (unit_code == CODE_UNIT_REF) {
      entry.unit = unit_by_ordinal(in_.read_integer());
    } else {
      // No unit follows: the code ends the table.
      code = unit_code;
      break;
    }
    // Of several entries with one unit name the first is kept; an entry whose reference found no
    // unit is dropped.
    if (entry.unit && names.insert(entry.unit->unit_name).second) entries.push_back(std::move(entry));
  }
  end_table(code, "bad library, wrong code at end of obsolete symbol table");
}

}  // namespace library
