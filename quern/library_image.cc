#include "quern/library_image.h"

#include <cstring>
#include <sstream>

#include "library/block_store.h"
#include "library/messages.h"
#include "quern/library_reader.h"

namespace quern {

std::unique_ptr<LibraryImage> LibraryImage::index(dos::FileSystem& fs, const dos::Environment& env, std::string bytes,
                                                  int32_t version, const Spans& spans, const MakeView& view,
                                                  const UnitOf& unit_of) {
  std::unique_ptr<LibraryImage> image(new LibraryImage(fs, env));
  image->view_ = &view;
  // Ordinals index tables here: a library numbered far beyond its size is
  // left to full loads.
  size_t bound = 2 * spans.size() + 16;
  image->units_.assign(spans.size() + 1, nullptr);
  image->spans_.reserve(spans.size());
  for (const library::FormatReader::EntrySpan& span : spans) {
    if (span.ordinal <= 0 || size_t(span.ordinal) > bound || span.end < span.begin || !span.unit) return nullptr;
    const Unit* unit = unit_of(span.unit);
    if (!unit) return nullptr;
    if (size_t(span.ordinal) >= image->units_.size()) image->units_.resize(size_t(span.ordinal) + 1, nullptr);
    if (image->units_[size_t(span.ordinal)]) return nullptr;
    image->units_[size_t(span.ordinal)] = unit;
    image->spans_.push_back({span.ordinal, span.begin, span.end});
  }
  image->bytes_ = std::move(bytes);
  image->version_ = version;
  image->index_spans();
  return image;
}

void LibraryImage::index_spans() {
  span_of_.assign(units_.size(), 0);
  for (size_t i = 0; i < spans_.size(); ++i) span_of_[size_t(spans_[i].ordinal)] = i;
  marks_.resize(units_.size(), 0);
}

library::UnitEntry* LibraryImage::stand_in(int32_t ordinal) {
  if (stand_ins_.size() < units_.size()) stand_ins_.resize(units_.size());
  std::unique_ptr<library::UnitEntry>& entry = stand_ins_[size_t(ordinal)];
  if (!entry) {
    entry = std::make_unique<library::UnitEntry>();
    entry->ordinal = ordinal;
    entry->library_level = true;
  }
  return entry.get();
}

namespace {

// What comparing new bytes with old ones at a shift found: from `from` up
// to `same_to` they are the same, and there they differ when `differs`.
struct Comparison {
  int64_t shift = 0;
  int64_t from = 0;
  int64_t same_to = -1;
  bool differs = false;
};

// The length of the common start of two byte runs of `length` bytes.
int64_t first_difference(const char* a, const char* b, int64_t length) {
  constexpr int64_t kBlock = 256;
  int64_t i = 0;
  while (i + kBlock <= length && std::memcmp(a + i, b + i, size_t(kBlock)) == 0) i += kBlock;
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

// Takes the fields of records read again into the units of the view they
// stand for; false when they no longer fit the view's units.
class Refresh {
 public:
  Refresh(MakeView& view, ViewChanges& changes, const std::vector<const Unit*>& units)
      : view_(view), changes_(changes), units_(units) {}

  // A library-level entry, its body, and the subunit entries nested in it.
  bool take_in(const library::UnitEntry& first, const Unit& unit) {
    std::vector<std::pair<const library::UnitEntry*, const Unit*>> work{{&first, &unit}};
    while (!work.empty()) {
      auto [entry, to] = work.back();
      work.pop_back();
      if (!take_unit(*entry, view_.unit_to_update(*to), work)) return false;
    }
    return true;
  }

 private:
  using Work = std::vector<std::pair<const library::UnitEntry*, const Unit*>>;

  bool take_unit(const library::UnitEntry& entry, Unit& unit, Work& work) {
    if (entry.unit_name != unit.unit_name || entry.unit_library != 0) return false;
    bool graph = false;
    bool changed = take_fields(unit, entry);
    if (!dependencies(unit.dependencies, entry.dependencies, graph)) return false;
    size_t subunits = entry.body ? entry.body->subunits.size() : 0;
    // A body gained or lost has no subunits to pair.
    if (subunits != (unit.body ? unit.body->subunits.size() : 0)) return false;
    if (bool(entry.body) != bool(unit.body)) {
      graph = true;
      if (entry.body)
        unit.body.emplace();
      else
        unit.body.reset();
    }
    if (entry.body) {
      Body& body = *unit.body;
      changed = take_fields(body, *entry.body) || changed;
      if (!dependencies(body.dependencies, entry.body->dependencies, graph)) return false;
      for (size_t i = 0; i < subunits; ++i) {
        const library::UnitEntry* from = entry.body->subunits[i];
        const Unit* to = body.subunits[i];
        if (!from || !to) return false;
        // A library-level subunit has an entry of its own; one nested
        // here is taken in with its parent.
        if (from->library_level) {
          if (unit_of(from) != to) return false;
        } else {
          work.push_back({from, to});
        }
      }
    }
    if (changed || graph) changes_.units.push_back(&unit);
    changes_.graph = changes_.graph || graph;
    return true;
  }

  const Unit* unit_of(const library::UnitEntry* entry) const {
    size_t ordinal = size_t(entry->ordinal);
    return entry->library_level && ordinal < units_.size() ? units_[ordinal] : nullptr;
  }

  bool dependencies(std::vector<Dependency>& to, const std::vector<library::Dependency>& from, bool& graph) {
    bool same = to.size() == from.size();
    for (size_t i = 0; i < from.size(); ++i) {
      const Unit* target = from[i].target ? unit_of(from[i].target) : nullptr;
      if (!target) return false;
      same = same && to[i].dep_class == from[i].dep_class && to[i].target == target;
    }
    if (same) return true;
    to.clear();
    for (const library::Dependency& d : from) to.push_back({d.dep_class, unit_of(d.target)});
    graph = true;
    return true;
  }

  MakeView& view_;
  ViewChanges& changes_;
  const std::vector<const Unit*>& units_;
};

}  // namespace

bool LibraryImage::update(std::string& bytes, const std::string& file_name, MakeView& view, ViewChanges& changes) {
  changes = ViewChanges{.everything = false, .graph = false, .units = {}};
  if (&view != view_) return false;
  if (bytes == bytes_) return true;
  // What a full load would report makes the full load do it.
  std::ostringstream unheard;
  library::Messages quiet("quern", unheard);
  library::BlockStore blocks(fs_, env_, quiet);
  blocks.open_image_reader(file_name, bytes);
  library::FormatReader reader(blocks, quiet, file_name);
  library::LibraryHeader header;
  library::LoadedLibrary read_again;
  std::vector<library::PendingNonlocal> pending;
  Spans spans;
  spans.reserve(spans_.size());
  uint32_t skipped = ++mark_;
  // An entry whose bytes are those it had is passed over, with all nested
  // in it: what it says is what the view has. The reader goes forward, so
  // what the last comparison found answers for the entries nested in the
  // one compared, and each byte is compared about once.
  Comparison last;
  auto unchanged = [&](int64_t begin, const Span& old) {
    int64_t length = old.end - old.begin;
    if (begin + length > int64_t(bytes.size())) return false;
    int64_t shift = begin - old.begin;
    if (shift == last.shift && begin >= last.from && begin <= last.same_to) {
      if (begin + length <= last.same_to) return true;
      if (last.differs) return false;
    }
    int64_t same = first_difference(bytes.data() + begin, bytes_.data() + old.begin, length);
    last = {shift, begin, begin + same, same < length};
    return same == length;
  };
  reader.set_skipper([&](int64_t begin) -> library::UnitEntry* {
    int64_t after_code = blocks.tell();
    int32_t ordinal = blocks.read_integer();
    if (ordinal < 0) ordinal &= 0xFFFF;
    if (known(ordinal) && marks_[size_t(ordinal)] != skipped) {
      const Span& old = spans_[span_of_[size_t(ordinal)]];
      if (unchanged(begin, old)) {
        for (size_t i = span_of_[size_t(ordinal)]; i < spans_.size() && spans_[i].begin < old.end; ++i) {
          const Span& nested = spans_[i];
          marks_[size_t(nested.ordinal)] = skipped;
          spans.push_back({nested.ordinal, nested.begin - old.begin + begin, nested.end - old.begin + begin, nullptr});
        }
        blocks.seek(old.end - old.begin + begin);
        return stand_in(ordinal);
      }
    }
    blocks.seek(after_code);
    return nullptr;
  });
  reader.set_ordinal_resolver([&](int32_t ordinal) -> library::UnitEntry* {
    return known(ordinal) && marks_[size_t(ordinal)] == skipped ? stand_in(ordinal) : nullptr;
  });
  reader.record_spans(&spans);
  try {
    // An archive named or dropped changes where every unit comes from.
    const LibraryInfo* info = view.library_by_index(0);
    if (!reader.read_header(header) || header.version != version_ || !info ||
        info->archived == header.object_archive.empty())
      return false;
    reader.read_symbol_table(read_again, pending);
    if (reader.version() >= 10) {
      std::vector<library::UserEntry> users;
      reader.read_user_list(users);
    }
    std::vector<library::LibraryLink> links;
    reader.read_reference_table(links);
    std::vector<library::ObsoleteEntry> obsolete;
    reader.read_obsolete_table(read_again, obsolete, pending);
    if (!links.empty() || !obsolete.empty()) return false;
  } catch (const library::StoreFatal&) {
    return false;
  }
  if (quiet.reports() > 0 || !pending.empty() || spans.size() != spans_.size()) return false;
  // The same units, each once (an entry passed over twice is met here):
  // the same ordinals, and those read again under their names.
  uint32_t seen = ++mark_;
  for (const library::FormatReader::EntrySpan& span : spans) {
    if (!known(span.ordinal) || marks_[size_t(span.ordinal)] == seen) return false;
    marks_[size_t(span.ordinal)] = seen;
    if (span.unit && span.unit->unit_name != units_[size_t(span.ordinal)]->unit_name) return false;
  }
  Refresh refresh(view, changes, units_);
  for (const library::FormatReader::EntrySpan& span : spans)
    if (span.unit && !refresh.take_in(*span.unit, *units_[size_t(span.ordinal)])) return false;
  take_header(view, header);
  bytes_.swap(bytes);
  for (size_t i = 0; i < spans.size(); ++i) spans_[i] = {spans[i].ordinal, spans[i].begin, spans[i].end};
  index_spans();
  return true;
}

}  // namespace quern
