/*
 * Turns a set of saved blocks into one checksummed byte string and back, and writes such blocks
 * over a library to undo an update. decode_rollback accepts only the layout that encode_rollback
 * produces and fills its result as the very last step, so a caller gets a whole record or none.
 * put_back then applies a record to an open file, stopping at the first error.
 */
#include "library/rollback.h"

#include "dos/files.h"
#include "library/block_store.h"

namespace library {
namespace {

constexpr std::string_view kTag = "KXROLLBK";

uint32_t checksum(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  return hash;
}

void put_number(std::string& out, uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

// Reads `bytes` bytes of a number at `at`; false past the end.
bool get_number(std::string_view in, size_t& at, int bytes, uint64_t& value) {
  // Needs at <= in.size(), since the unsigned subtraction would wrap otherwise. A failed read
  // changes neither `at` nor `value`.
  if (in.size() - at < size_t(bytes)) return false;
  value = 0;
  for (int n = 0; n < bytes; ++n) value = (value << 8) | uint8_t(in[at++]);
  return true;
}

}  // namespace

std::string rollback_name(std::string_view library_name) { return std::string(library_name) + "-rollback"; }

std::string encode_rollback(const Rollback& rollback) {
  std::string out(kTag);
  put_number(out, uint64_t(rollback.length), 8);
  put_number(out, rollback.blocks.size(), 4);
  for (const SavedBlock& saved : rollback.blocks) {
    put_number(out, uint64_t(saved.block), 4);
    put_number(out, saved.bytes.size(), 2);
    out += saved.bytes;
  }
  // The checksum is computed before put_number appends anything, so it covers the tag through the
  // last block and not itself.
  put_number(out, checksum(out), 4);
  return out;
}

RollbackFile decode_rollback(std::string_view bytes, Rollback& rollback) {
  if (bytes.substr(0, kTag.size()) != kTag) return bytes.size() < kTag.size() && kTag.starts_with(bytes)
                                                    ? RollbackFile::cut_short
                                                    : RollbackFile::foreign;
  if (bytes.size() < kTag.size() + 4) return RollbackFile::cut_short;
  size_t body = bytes.size() - 4;
  size_t at = body;
  uint64_t stored = 0;
  get_number(bytes, at, 4, stored);
  if (stored != checksum(bytes.substr(0, body))) return RollbackFile::cut_short;
  std::string_view in = bytes.substr(0, body);
  // Reading the checksum moved `at` to the end, so it goes back to just after the tag.
  at = kTag.size();
  uint64_t length = 0, count = 0;
  if (!get_number(in, at, 8, length) || !get_number(in, at, 4, count)) return RollbackFile::cut_short;
  Rollback read;
  read.length = int64_t(length);
  // A huge count cannot run long: each round uses up at least 6 bytes or returns.
  for (uint64_t n = 0; n < count; ++n) {
    uint64_t block = 0, size = 0;
    if (!get_number(in, at, 4, block) || !get_number(in, at, 2, size) || size > uint64_t(kBlockSize) ||
        in.size() - at < size)
      return RollbackFile::cut_short;
    read.blocks.push_back({int64_t(block), std::string(in.substr(at, size))});
    at += size;
  }
  if (at != in.size()) return RollbackFile::cut_short;
  rollback = std::move(read);
  return RollbackFile::complete;
}

dos::DosError put_back(dos::File& library, const Rollback& rollback) {
  for (const SavedBlock& saved : rollback.blocks) {
    if (saved.bytes.empty()) continue;  // past the old end: the cut below takes it away
    if (!library.seek(saved.block * kBlockSize, dos::Whence::begin)) return dos::DosError::write_fault;
    if (dos::DosError e = library.write(saved.bytes); e != dos::DosError::none) return e;
  }
  // Cut after the writes: with length 700, block 1 gets its 188 bytes back and the file then ends
  // at 512 + 188.
  if (dos::DosError e = library.truncate(rollback.length); e != dos::DosError::none) return e;
  return library.sync();
}

}  // namespace library
