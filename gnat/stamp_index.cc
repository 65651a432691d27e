#include "gnat/stamp_index.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace gnat {

namespace {

// The text form, one record a line, fields separated by tabs:
//   kxstamps 1
//   S file stamp                          the stamps, numbered from 0
//   A ali size modified changed serial ids  ids: stamp numbers, by spaces
//   end checksum                          FNV-1a of all before, 16 hex digits
// A file cut short or changed by anything but the adapter fails the
// checksum and is taken as empty.
constexpr std::string_view kHeader = "kxstamps 1\n";
constexpr std::string_view kEnd = "end\t";

// FNV-1a taken eight bytes at a time: a damaged or cut index is told from
// an intact one without spending a byte-by-byte pass on a large one.
uint64_t checksum(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
  }
  for (; i < text.size(); ++i) hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
  return hash;
}

std::string hex(uint64_t value) {
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = "0123456789abcdef"[value & 15];
  return text;
}

bool writable(std::string_view text) { return !text.empty() && text.find_first_of("\t\n\r") == std::string_view::npos; }

template <typename Number>
bool number(std::string_view text, Number& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The stamps of an entry: numbers of the file's S lines, one space between
// two; each taken to the index's own number.
bool stamp_numbers(std::string_view text, const std::vector<uint32_t>& numbers, std::vector<uint32_t>& ids) {
  if (text.empty()) return true;
  ids.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) + 1);
  uint64_t n = 0;
  bool digits = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : ' ';
    if (c >= '0' && c <= '9') {
      n = n * 10 + static_cast<uint64_t>(c - '0');
      if (n >= numbers.size()) return false;
      digits = true;
    } else if (c == ' ' && digits) {
      ids.push_back(numbers[n]);
      n = 0;
      digits = false;
    } else {
      return false;
    }
  }
  return true;
}

// Splits `line` at tabs into exactly `count` fields.
bool fields(std::string_view line, std::string_view* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    size_t tab = line.find('\t');
    if ((tab == std::string_view::npos) != (i + 1 == count)) return false;
    out[i] = line.substr(0, tab);
    if (tab != std::string_view::npos) line.remove_prefix(tab + 1);
  }
  return true;
}

}  // namespace

void StampIndex::load(std::string_view text) {
  stamps_.clear();
  stamp_ids_.clear();
  entries_.clear();
  kept_ = 0;
  changed_ = false;
  if (!parse(text)) {
    stamps_.clear();
    stamp_ids_.clear();
    entries_.clear();
  }
}

bool StampIndex::parse(std::string_view text) {
  if (!text.starts_with(kHeader)) return false;
  size_t end = text.rfind(kEnd);
  if (end == std::string_view::npos || text.size() != end + kEnd.size() + 17 || text.back() != '\n' ||
      text.substr(end + kEnd.size(), 16) != hex(checksum(text.substr(0, end))))
    return false;
  std::string_view body = text.substr(kHeader.size(), end - kHeader.size());
  std::vector<uint32_t> seen_stamps;  // load's numbers -> this index's
  while (!body.empty()) {
    size_t newline = body.find('\n');
    if (newline == std::string_view::npos) return false;
    std::string_view line = body.substr(0, newline);
    body.remove_prefix(newline + 1);
    std::string_view f[7];
    if (line.starts_with("S\t")) {
      if (!fields(line, f, 3) || !writable(f[1]) || !writable(f[2])) return false;
      seen_stamps.push_back(stamp_id(f[1], f[2]));
    } else if (line.starts_with("A\t")) {
      Entry entry;
      dos::FileIdentity& id = entry.identity;
      if (!fields(line, f, 7) || !writable(f[1]) || !number(f[2], id.size) || !number(f[3], id.modified) ||
          !number(f[4], id.changed) || !number(f[5], id.serial))
        return false;
      if (!stamp_numbers(f[6], seen_stamps, entry.stamps)) return false;
      if (!entries_.emplace(std::string(f[1]), std::move(entry)).second) return false;
    } else {
      return false;
    }
  }
  return true;
}

uint32_t StampIndex::stamp_id(std::string_view file, std::string_view stamp) {
  std::string key;
  key.reserve(file.size() + 1 + stamp.size());
  key.append(file).append("\t").append(stamp);
  auto [it, added] = stamp_ids_.emplace(std::move(key), static_cast<uint32_t>(stamps_.size()));
  if (added) stamps_.push_back({std::string(file), std::string(stamp)});
  return it->second;
}

const StampIndex::StampIds* StampIndex::find(const std::string& name, const dos::FileIdentity& identity) {
  auto it = entries_.find(name);
  if (it == entries_.end() || it->second.identity != identity) return nullptr;
  if (!it->second.kept) {
    it->second.kept = true;
    ++kept_;
  }
  return &it->second.stamps;
}

StampIndex::StampIds StampIndex::record(const std::string& name, const std::optional<dos::FileIdentity>& identity,
                                        const std::vector<Stamp>& stamps) {
  StampIds ids;
  ids.reserve(stamps.size());
  bool can_write = identity && writable(name);
  for (const Stamp& s : stamps) {
    ids.push_back(stamp_id(s.file, s.stamp));
    can_write = can_write && writable(s.file) && writable(s.stamp);
  }
  auto old = entries_.find(name);
  if (old != entries_.end()) {
    if (old->second.kept) --kept_;
    entries_.erase(old);
    changed_ = true;
  }
  if (can_write) {
    entries_.emplace(name, Entry{*identity, ids, true});
    ++kept_;
    changed_ = true;
  }
  return ids;
}

std::string StampIndex::text() const {
  // By name, so that the same entries always make the same text.
  std::vector<const std::pair<const std::string, Entry>*> kept;
  kept.reserve(kept_);
  for (const auto& e : entries_)
    if (e.second.kept) kept.push_back(&e);
  std::sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->first < b->first; });
  // The stamps the entries name, numbered in the order they are first
  // named; and room for the longest text they can make, written in place.
  std::vector<int64_t> numbers(stamps_.size(), -1);
  std::vector<uint32_t> written;
  constexpr size_t kLongestNumber = 20;
  size_t room = kHeader.size() + kEnd.size() + 17;
  for (const auto* e : kept) {
    // "A", the name, four numbers and the stamps' numbers, each after a
    // tab or a space, and the newline.
    room +=
        1 + (1 + e->first.size()) + 4 * (1 + kLongestNumber) + (1 + e->second.stamps.size() * (1 + kLongestNumber)) + 1;
    for (uint32_t id : e->second.stamps)
      if (numbers[id] < 0) {
        numbers[id] = static_cast<int64_t>(written.size());
        written.push_back(id);
        room += 4 + stamps_[id].file.size() + stamps_[id].stamp.size();
      }
  }
  std::string out(room, '\0');
  char* at = out.data();
  auto put = [&](std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  auto put_number = [&](auto n) { at = std::to_chars(at, at + kLongestNumber, n).ptr; };
  put(kHeader);
  for (uint32_t id : written) {
    put("S\t");
    put(stamps_[id].file);
    *at++ = '\t';
    put(stamps_[id].stamp);
    *at++ = '\n';
  }
  for (const auto* e : kept) {
    const dos::FileIdentity& i = e->second.identity;
    put("A\t");
    put(e->first);
    for (int64_t n : {i.size, i.modified, i.changed}) {
      *at++ = '\t';
      put_number(n);
    }
    *at++ = '\t';
    put_number(i.serial);
    *at++ = '\t';
    const StampIds& ids = e->second.stamps;
    for (size_t k = 0; k < ids.size(); ++k) {
      if (k > 0) *at++ = ' ';
      put_number(numbers[ids[k]]);
    }
    *at++ = '\n';
  }
  std::string sum = hex(checksum(std::string_view(out.data(), static_cast<size_t>(at - out.data()))));
  put(kEnd);
  put(sum);
  *at++ = '\n';
  out.resize(static_cast<size_t>(at - out.data()));
  return out;
}

}  // namespace gnat
