// The rollback file of an update in place.
//
// Before an update overwrites any block of a library, the blocks it will
// overwrite are saved, as they are, in a rollback file beside the library,
// and that file is made durable. Only then are the new blocks written; once
// they are durable too, the rollback file is removed. A program that finds
// a rollback file when it opens the library (to read or to update) knows an
// update was cut short: it puts the saved blocks back and cuts the file to
// its old length, which gives the library as it was before that update.
//
// Name: the library's name followed by "-rollback" ("ada.lib-rollback").
// With its extension longer than three letters it is no DOS file name, so no
// DOS tool and no user working the DOS way makes one by chance.
//
// Format (integers big-endian):
//   8 bytes   "KXROLLBK"
//   8 bytes   the library's length before the update
//   4 bytes   number of saved blocks
//   per block 4 bytes block number, 2 bytes count (0..512), that many bytes:
//             what the library held there (short or empty past its end)
//   4 bytes   FNV-1a checksum of everything before it
// A file with the tag but a wrong length or checksum was cut short while it
// was written, before the library was touched: it is removed, nothing is
// put back. A file without the tag is not one of ours and is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error.h"

namespace dos {
class File;
}

namespace library {

std::string rollback_name(std::string_view library_name);

struct SavedBlock {
  int64_t block = 0;
  std::string bytes;  // what the library held there, 0..512 bytes
};

struct Rollback {
  int64_t length = 0;  // of the library before the update
  std::vector<SavedBlock> blocks;
};

std::string encode_rollback(const Rollback& rollback);

enum class RollbackFile { complete, cut_short, foreign };
// Reads a rollback file's bytes into `rollback` (complete only).
RollbackFile decode_rollback(std::string_view bytes, Rollback& rollback);

// Puts the saved blocks back into the library, cuts it to its old length
// and makes that durable.
dos::DosError put_back(dos::File& library, const Rollback& rollback);

}  // namespace library
