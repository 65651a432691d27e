// Block input and output of library files: 512-byte blocks carrying one
// byte stream, a pool that keeps at most seven files open, and the MS-DOS
// sharing modes requested when KXLOCK is "ON" or "on".
//
// Without KXLOCK the files are locked all the same, silently: a reader
// waits for a shared lock, an updater for an exclusive one, so that writers
// take turns and a reader never sees a library half written. An update in
// place is written when it is complete, under a rollback file
// (library/rollback.h) that puts the old library back if the program dies
// before the update is on disk; every open puts back what such an update
// left behind before it reads.
//
// Channels form a stack; the one opened last is current and is closed
// first. Fatal errors (a block that cannot be read, a file that cannot be
// closed or reopened) are reported and thrown as StoreFatal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/messages.h"

namespace library {

inline constexpr int kBlockSize = 512;
inline constexpr int kMaxOpenFiles = 7;

class BlockStore {
 public:
  // Waits the given number of seconds between attempts to open a file that
  // another process holds; tests replace it.
  using Waiter = std::function<void(int seconds)>;

  BlockStore(dos::FileSystem& fs, const dos::Environment& env, Messages& messages);
  ~BlockStore();
  BlockStore(const BlockStore&) = delete;
  BlockStore& operator=(const BlockStore&) = delete;

  void set_waiter(Waiter waiter) { waiter_ = std::move(waiter); }

  // True when KXLOCK is exactly "ON" or "on" (read once).
  bool locking_enabled();

  // Push a channel; false (silently) when the file cannot be opened.
  bool open_block_reader(std::string_view name, int64_t first_block = 0);
  // Reads the whole file as a reader opens it (waiting for the lock,
  // putting back what a cut-short update left) and closes it again; false
  // (silently) when it cannot be opened.
  bool read_file(std::string_view name, std::string& bytes);
  // Pushes a reading channel over bytes read before (by read_file) under
  // the file's name: no file is opened, no lock taken. The bytes must stay
  // as they are until the channel is closed.
  void open_image_reader(std::string_view name, std::string_view bytes);
  bool open_block_update(std::string_view name, int64_t first_block = 0);
  // Writes from block 0: in place when the same name is open for update
  // (the blocks that differ from the file are written when the writer is
  // closed), else into a new file that replaces the old one when it is
  // closed.
  bool open_block_writer(std::string_view name);

  uint8_t read_byte() {
    Channel& c = *channels_.back();
    if (c.position == kBlockSize) load_block(c);
    return c.buffer[size_t(c.position++)];
  }
  void write_byte(uint8_t byte) {
    Channel& c = *channels_.back();
    if (c.position == kBlockSize) flush_block();
    c.buffer[size_t(c.position++)] = byte;
  }
  void write_bytes(std::string_view bytes);
  void flush_block();
  void close_block_reader();
  void close_block_writer();
  // Closes the current writer without writing what is left; a created file
  // does not replace the old one.
  void abandon_writer();
  // Makes sure the current writer's new file can grow to `length` bytes;
  // false when the disk has no room (nothing is written then). An update in
  // place reserves what it needs when it is written.
  bool reserve(int64_t length);

  int32_t read_integer();
  std::string read_string();
  // The byte offset of the current channel, and a move to another one.
  int64_t tell() const {
    const Channel& c = *channels_.back();
    return (c.block_number - 1) * kBlockSize + c.position;
  }
  void seek(int64_t offset);
  void write_integer(int32_t value);
  void write_string(std::string_view text);

  // The MS-DOS break-check flag around a library write.
  void break_off();
  void break_restore();

  // Closes a file still held open for update under that name (the store
  // uses it when it is reset without a write-back).
  void release(std::string_view name);

  int open_file_count() const;
  bool has_channel() const { return !channels_.empty(); }

 private:
  enum State { CLOSED = 0, READING = 1, CREATED = 2, UPDATING = 3, IMAGE = 4 };
  struct LibraryFile {
    std::string file_name;
    std::unique_ptr<dos::File> handle;
    State state = CLOSED;
    bool update_open = false;
    int users = 0;
    bool held_for_update = false;  // a closed update reader keeps its user
    std::string temp_name;         // a created file is written here first
    bool write_failed = false;
    std::string new_contents;  // of an update in place, written at its close
    // Blocks read ahead of a reading channel: whole blocks, many per call.
    std::vector<uint8_t> ahead;
    std::string_view image;  // the bytes of an IMAGE
    int64_t ahead_first = 0;
  };
  struct Channel {
    int32_t position = kBlockSize;
    std::array<uint8_t, kBlockSize> buffer{};
    int64_t block_number = 0;
    LibraryFile* file = nullptr;
  };
  enum class OpenKind { read, update, create };

  LibraryFile& entry(std::string_view name);
  void drop_user(LibraryFile& file);
  bool make_room();
  bool open_waiting(LibraryFile& file, OpenKind kind, const std::string& name);
  // True when a rollback file of ours lies beside the library.
  bool rollback_left(const std::string& name);
  std::string rollback_file_of(const std::string& name);
  // Puts back what an interrupted update left in the library open for update
  // as `file`; false when that cannot be done.
  bool roll_back(dos::File& file, const std::string& name);
  // Opens the library for update just to put it back, and closes it.
  bool put_back_under_lock(const std::string& name);
  // Deals with a rollback file before a new file replaces the library.
  bool settle_rollback(const std::string& name);
  // Writes the blocks of an update in place that differ from the file,
  // under a rollback file.
  void write_update(LibraryFile& file);
  bool write_rollback(const std::string& name, const std::string& bytes);
  void load_block(Channel& channel);
  // Block n of an open file into `buffer`, through its read-ahead buffer;
  // the number of bytes the file had.
  size_t read_block_ahead(LibraryFile& file, int64_t block, std::array<uint8_t, kBlockSize>& buffer);
  void close_handle(LibraryFile& file);

  dos::FileSystem& fs_;
  const dos::Environment& env_;
  Messages& messages_;
  Waiter waiter_;
  std::optional<bool> locking_;
  std::optional<bool> saved_break_;
  std::list<LibraryFile> files_;  // newest first
  std::vector<std::unique_ptr<Channel>> channels_;
};

}  // namespace library
