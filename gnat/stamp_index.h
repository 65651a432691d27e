// What the stamp check after a compile needs from each .ali file (the
// sources its compilation read and the stamps GNAT recorded for them), kept
// in one file in the object directory with the identity each .ali had when
// it was read. An .ali whose identity is unchanged is answered from here
// without being opened.
//
// The index is a cache, never the truth: an index that cannot be read whole
// and intact is taken as empty, and an entry counts only for a file whose
// identity is exactly the one recorded. Only identities that can no longer
// be met again by a later change of the file are recorded (see settled()).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/files.h"

namespace gnat {

class StampIndex {
 public:
  // A source a compilation read and the stamp recorded for it; numbered in
  // the index so that the many .ali files naming the same source at the
  // same stamp share it, and a check of it is done once.
  struct Stamp {
    std::string file;
    std::string stamp;
  };
  using StampIds = std::vector<uint32_t>;

  // Reads the index text; anything that is not an intact index of this
  // version leaves it empty.
  void load(std::string_view text);
  // The text of the entries found or recorded since load.
  std::string text() const;
  // Whether text() differs from what load read.
  bool changed() const { return changed_ || kept_ != entries_.size(); }

  // The stamps of the .ali `name` when its identity is the one recorded.
  const StampIds* find(const std::string& name, const dos::FileIdentity& identity);
  // The stamps of `name` as read from it, numbered; recorded with its
  // identity when one is given.
  StampIds record(const std::string& name, const std::optional<dos::FileIdentity>& identity,
                  const std::vector<Stamp>& stamps);

  // Whether an identity read after the change clock gave `clock` can be
  // recorded: the file changed before that moment, so any later change
  // gives it a later time.
  static bool settled(const dos::FileIdentity& identity, std::optional<int64_t> clock) {
    return clock && identity.changed < *clock;
  }

  size_t stamp_count() const { return stamps_.size(); }
  const Stamp& stamp(uint32_t id) const { return stamps_[id]; }

 private:
  struct Entry {
    dos::FileIdentity identity;
    StampIds stamps;
    bool kept = false;  // found or recorded since load: written back
  };

  uint32_t stamp_id(std::string_view file, std::string_view stamp);
  bool parse(std::string_view text);

  std::vector<Stamp> stamps_;
  std::unordered_map<std::string, uint32_t> stamp_ids_;  // file '\t' stamp
  std::unordered_map<std::string, Entry> entries_;
  size_t kept_ = 0;
  bool changed_ = false;
};

}  // namespace gnat
