// The bytes of the program library as the make tool last read them, with
// where each library-level entry lies in them, so that the reload after a
// compile reads again only the entries whose bytes changed: a compile
// rewrites the records of the units it entered and leaves the others'
// bytes as they were, wherever they now lie in the file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/format.h"
#include "quern/make_view.h"

namespace dos {
class Environment;
class FileSystem;
}  // namespace dos

namespace quern {

class LibraryImage {
 public:
  using Spans = std::vector<library::FormatReader::EntrySpan>;
  using UnitOf = std::function<const Unit*(const library::UnitEntry*)>;

  // Indexes the bytes a full load of the main library alone read into
  // `view`: `spans` as its reader recorded them, `unit_of` the view's unit
  // of each entry. Null when the entries cannot be followed so (an ordinal
  // out of range or twice, an entry without its unit).
  static std::unique_ptr<LibraryImage> index(dos::FileSystem& fs, const dos::Environment& env, std::string bytes,
                                             int32_t version, const Spans& spans, const MakeView& view,
                                             const UnitOf& unit_of);

  // Takes the library's new bytes into the view, reading only the entries
  // whose bytes changed, and says what changed. False when a full load
  // must do it: units entered, gone or renamed, other subunits, links, an
  // obsolete table, anything the load would report. The view may then be
  // changed in part: it must be made afresh. Taken in, the bytes are
  // the image's, and `bytes` gets those it had. Only the view the image
  // was made for is taken: another one is left to a full load.
  bool update(std::string& bytes, const std::string& file_name, MakeView& view, ViewChanges& changes);

 private:
  struct Span {
    int32_t ordinal;
    int64_t begin;
    int64_t end;
  };
  LibraryImage(dos::FileSystem& fs, const dos::Environment& env) : fs_(fs), env_(env) {}
  // Makes span_of_ and the marks fit spans_ and units_.
  void index_spans();
  // The entry that stands for an unchanged one in the new bytes.
  library::UnitEntry* stand_in(int32_t ordinal);
  bool known(int32_t ordinal) const {
    return ordinal > 0 && size_t(ordinal) < units_.size() && units_[size_t(ordinal)];
  }

  dos::FileSystem& fs_;
  const dos::Environment& env_;
  const MakeView* view_ = nullptr;  // the view whose units units_ holds
  std::string bytes_;
  int32_t version_ = 0;
  std::vector<Span> spans_;         // in file order
  std::vector<size_t> span_of_;     // by ordinal: its place in spans_
  std::vector<const Unit*> units_;  // by ordinal
  std::vector<uint32_t> marks_;     // by ordinal: the update that met it
  uint32_t mark_ = 0;
  std::vector<std::unique_ptr<library::UnitEntry>> stand_ins_;  // by ordinal
};

}  // namespace quern
