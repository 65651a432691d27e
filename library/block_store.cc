#include "library/block_store.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "dos/break_flag.h"
#include "library/format.h"
#include "library/messages.h"

namespace library {

BlockStore::BlockStore(dos::FileSystem& fs, const dos::Environment& env)
    : fs_(fs), env_(env), waiter_([](int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }) {}

BlockStore::~BlockStore() {
  for (LibraryFile& file : files_) {
    if (file.handle) file.handle->close();
    if (!file.temp_name.empty()) fs_.remove(file.temp_name);
  }
}

bool BlockStore::locking_enabled() {
  if (!locking_) {
    std::string value = env_.value_or_empty("KXLOCK");
    locking_ = value == "ON" || value == "on";
  }
  return *locking_;
}

BlockStore::LibraryFile& BlockStore::entry(std::string_view name) {
  for (LibraryFile& file : files_)
    if (file.file_name == name) return file;
  LibraryFile& file = files_.emplace_front();
  file.file_name = std::string(name);
  return file;
}

void BlockStore::drop_user(LibraryFile& file) {
  if (--file.users > 0) return;
  files_.remove_if([&](const LibraryFile& f) { return &f == &file; });
}

int BlockStore::open_file_count() const {
  return int(std::count_if(files_.begin(), files_.end(), [](const LibraryFile& f) { return f.handle != nullptr; }));
}

bool BlockStore::make_room() {
  if (open_file_count() < max_open_files) return true;
  for (LibraryFile& file : files_) {
    if (file.state == READING && file.handle) {
      close_handle(file);
      file.state = CLOSED;
      return true;
    }
  }
  return false;
}

void BlockStore::close_handle(LibraryFile& file) {
  file.ahead.clear();
  std::unique_ptr<dos::File> handle = std::move(file.handle);
  if (handle->close() != dos::DosError::none) fatal_with_name("error closing file", file.file_name);
}

bool BlockStore::open_waiting(LibraryFile& file, OpenKind kind, const std::string& name) {
  bool locking = locking_enabled();
  int delay = 1;
  for (;;) {
    dos::Result<std::unique_ptr<dos::File>> opened = dos::DosError::file_not_found;
    if (kind == OpenKind::create) {
      opened = fs_.create(name);
    } else {
      dos::Access access = kind == OpenKind::read ? dos::Access::read : dos::Access::read_write;
      dos::Sharing sharing = !locking               ? dos::Sharing::compatibility
                             : kind == OpenKind::read ? dos::Sharing::deny_write
                                                      : dos::Sharing::deny_read_write;
      opened = fs_.open(name, access, sharing);
      if (!opened && opened.error() == dos::DosError::invalid_access && sharing != dos::Sharing::compatibility)
        opened = fs_.open(name, access, dos::Sharing::compatibility);
    }
    if (opened) {
      file.handle = std::move(*opened);
      return true;
    }
    // Only a sharing conflict is worth waiting for. Without sharing modes,
    // or when the file cannot be opened even without one (a directory, a
    // file without permission), access stays denied however long one waits.
    if (opened.error() != dos::DosError::access_denied || !locking || kind == OpenKind::create) return false;
    {
      auto probe = fs_.open(name, kind == OpenKind::read ? dos::Access::read : dos::Access::read_write);
      if (!probe) return false;
      (*probe)->close();
    }
    message_output() << "...waiting for access to file \"" << file.file_name << "\"\n";
    message_output().flush();
    waiter_(delay);
    delay = (2 * delay) % 31;
  }
}

bool BlockStore::open_block_reader(std::string_view name, int64_t first_block) {
  LibraryFile& file = entry(name);
  ++file.users;
  auto channel = std::make_unique<Channel>();
  channel->block_number = first_block;
  channel->file = &file;
  if (!file.handle) {
    if (!make_room() || !open_waiting(file, OpenKind::read, file.file_name)) {
      drop_user(file);
      return false;
    }
    file.state = READING;
  }
  channels_.push_back(std::move(channel));
  return true;
}

bool BlockStore::open_block_update(std::string_view name, int64_t first_block) {
  LibraryFile& file = entry(name);
  ++file.users;
  auto channel = std::make_unique<Channel>();
  channel->block_number = first_block;
  channel->file = &file;
  if (!(file.handle && file.state == UPDATING)) {
    if (file.handle) close_handle(file);
    if (!open_waiting(file, OpenKind::update, file.file_name)) {
      file.state = CLOSED;
      drop_user(file);
      return false;
    }
    file.state = UPDATING;
    file.update_open = true;
    file.changed = false;
  }
  channels_.push_back(std::move(channel));
  return true;
}

bool BlockStore::open_block_writer(std::string_view name) {
  LibraryFile& file = entry(name);
  ++file.users;
  auto channel = std::make_unique<Channel>();
  channel->block_number = 0;
  channel->position = 0;
  channel->file = &file;
  if (!(file.handle && file.update_open && file.state == UPDATING)) {
    if (file.handle) close_handle(file);
    file.temp_name = dos::sibling_temp_name(file.file_name);
    if (!open_waiting(file, OpenKind::create, file.temp_name)) {
      file.temp_name.clear();
      file.state = CLOSED;
      drop_user(file);
      return false;
    }
    file.state = CREATED;
    file.update_open = true;
    file.write_failed = false;
  }
  channels_.push_back(std::move(channel));
  return true;
}

size_t BlockStore::read_block(dos::File& file, int64_t block, std::array<uint8_t, block_size>& buffer) {
  size_t have = 0;
  dos::Result<int64_t> at = file.seek(block * block_size, dos::Whence::begin);
  if (!at) return 0;
  while (have < buffer.size()) {
    dos::Result<size_t> got = file.read(buffer.data() + have, buffer.size() - have);
    if (!got || *got == 0) break;
    have += *got;
  }
  std::fill(buffer.begin() + long(have), buffer.end(), uint8_t(0));
  return have;
}

size_t BlockStore::read_block_ahead(LibraryFile& file, int64_t block, std::array<uint8_t, block_size>& buffer) {
  constexpr int64_t blocks_ahead = 128;
  int64_t have = int64_t(file.ahead.size());
  int64_t offset = (block - file.ahead_first) * block_size;
  if (block < file.ahead_first || offset >= have) {
    file.ahead.resize(size_t(blocks_ahead * block_size));
    file.ahead_first = block;
    size_t got = 0;
    if (file.handle->seek(block * block_size, dos::Whence::begin).ok()) {
      while (got < file.ahead.size()) {
        dos::Result<size_t> n = file.handle->read(file.ahead.data() + got, file.ahead.size() - got);
        if (!n || *n == 0) break;
        got += *n;
      }
    }
    file.ahead.resize(got);
    have = int64_t(got);
    offset = 0;
  }
  size_t count = size_t(std::min<int64_t>(block_size, std::max<int64_t>(0, have - offset)));
  std::copy_n(file.ahead.begin() + offset, count, buffer.begin());
  std::fill(buffer.begin() + long(count), buffer.end(), uint8_t(0));
  return count;
}

void BlockStore::load_block(Channel& channel) {
  LibraryFile& file = *channel.file;
  if (!file.handle) {
    if (!make_room() || !open_waiting(file, OpenKind::read, file.file_name))
      fatal_with_name("error reopening file", file.file_name);
    file.state = READING;
  }
  size_t got = file.state == READING ? read_block_ahead(file, channel.block_number, channel.buffer)
                                      : read_block(*file.handle, channel.block_number, channel.buffer);
  if (got == 0) fatal_with_name("error reading file", file.file_name);
  ++channel.block_number;
  channel.position = 0;
}

void BlockStore::write_bytes(std::string_view bytes) {
  Channel& c = *channels_.back();
  while (!bytes.empty()) {
    if (c.position == block_size) flush_block();
    size_t n = std::min(bytes.size(), size_t(block_size - c.position));
    std::copy(bytes.begin(), bytes.begin() + long(n), c.buffer.begin() + c.position);
    c.position += int32_t(n);
    bytes.remove_prefix(n);
  }
}

void BlockStore::flush_block() {
  Channel& c = *channels_.back();
  if (c.position == 0) return;
  std::fill(c.buffer.begin() + c.position, c.buffer.end(), uint8_t(0));
  LibraryFile& file = *c.file;
  const bool updating = file.state == UPDATING;
  // After a failed block an update writes nothing more: the blocks already
  // written have been put back.
  bool write = !(updating && file.write_failed);
  if (write && updating) {
    std::array<uint8_t, block_size> on_disk;
    size_t have = read_block(*file.handle, c.block_number, on_disk);
    if (!file.changed && have > 0 && on_disk == c.buffer) {
      write = false;
    } else {
      if (file.length_before_update < 0) {
        dos::Result<int64_t> length = file.handle->size();
        file.length_before_update = length ? *length : 0;
      }
      file.overwritten.emplace_back(c.block_number, std::vector<uint8_t>(on_disk.begin(), on_disk.begin() + long(have)));
    }
  }
  if (write) {
    file.changed = true;
    bool ok = file.handle->seek(c.block_number * block_size, dos::Whence::begin).ok() &&
              file.handle->write(c.buffer.data(), c.buffer.size()) == dos::DosError::none;
    if (!ok) {
      file.write_failed = true;
      error_with_name("error writing file", file.file_name);
      if (updating) undo_update(file);
    }
  }
  c.position = 0;
  ++c.block_number;
}

void BlockStore::undo_update(LibraryFile& file) {
  for (const auto& [block, bytes] : file.overwritten) {
    if (!file.handle->seek(block * block_size, dos::Whence::begin).ok()) return;
    if (!bytes.empty() && file.handle->write(bytes.data(), bytes.size()) != dos::DosError::none) return;
  }
  if (file.length_before_update >= 0) file.handle->truncate(file.length_before_update);
  file.overwritten.clear();
}

bool BlockStore::reserve(int64_t length) {
  LibraryFile& file = *channels_.back()->file;
  return file.handle->reserve(length) == dos::DosError::none;
}

void BlockStore::close_block_reader() {
  LibraryFile& file = *channels_.back()->file;
  channels_.pop_back();
  if (file.state == UPDATING) {
    // The write-back follows on the same open, locked file.
    if (file.held_for_update) drop_user(file);
    file.held_for_update = true;
    return;
  }
  if (file.users == 1 && file.handle) close_handle(file);
  drop_user(file);
}

void BlockStore::close_block_writer() {
  flush_block();
  LibraryFile& file = *channels_.back()->file;
  channels_.pop_back();
  file.overwritten.clear();
  file.length_before_update = -1;
  if (file.handle) close_handle(file);
  if (!file.temp_name.empty()) {
    // A created file replaces the old one only when all of it was written,
    // so a failed write never loses the library that was there.
    std::string temp = std::move(file.temp_name);
    file.temp_name.clear();
    if (file.write_failed || fs_.replace(temp, file.file_name) != dos::DosError::none) {
      fs_.remove(temp);
      if (!file.write_failed) error_with_name("error writing file", file.file_name);
    }
  }
  file.state = CLOSED;
  file.update_open = false;
  if (file.held_for_update) {
    file.held_for_update = false;
    drop_user(file);
  }
  drop_user(file);
}

void BlockStore::abandon_writer() {
  LibraryFile& file = *channels_.back()->file;
  channels_.back()->position = 0;
  file.write_failed = true;
  close_block_writer();
}

void BlockStore::release(std::string_view name) {
  for (LibraryFile& file : files_) {
    if (file.file_name != name || !file.held_for_update) continue;
    file.held_for_update = false;
    if (file.users == 1 && file.handle) close_handle(file);
    file.state = CLOSED;
    file.update_open = false;
    drop_user(file);
    return;
  }
}

int32_t BlockStore::read_integer() {
  uint8_t first = read_byte();
  if (first < 0x80) return first;
  int n = first - 0x80;
  uint32_t value = uint32_t(int32_t(int8_t(read_byte())));
  for (int i = 1; i < n; ++i) value = (value << 8) | read_byte();
  return int32_t(value);
}

std::string BlockStore::read_string() {
  uint8_t length = read_byte();
  std::string text(length, '\0');
  for (char& c : text) c = char(read_byte());
  return text;
}

void BlockStore::write_integer(int32_t value) {
  std::string bytes;
  encode_integer(bytes, value);
  write_bytes(bytes);
}

void BlockStore::write_string(std::string_view text) {
  std::string bytes;
  encode_string(bytes, text);
  write_bytes(bytes);
}

void BlockStore::break_off() {
  saved_break_ = dos::break_check();
  dos::set_break_check(false);
}

void BlockStore::break_restore() {
  if (saved_break_) dos::set_break_check(*saved_break_);
  saved_break_.reset();
}

}  // namespace library
