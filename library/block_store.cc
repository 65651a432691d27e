#include "library/block_store.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "library/format.h"
#include "library/messages.h"
#include "library/rollback.h"

namespace library {

BlockStore::BlockStore(dos::FileSystem& fs, const dos::Environment& env, Messages& messages)
    : fs_(fs),
      env_(env),
      messages_(messages),
      waiter_([](int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }) {}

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
  if (open_file_count() < kMaxOpenFiles) return true;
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
  if (handle->close() != dos::DosError::none) messages_.fatal_with_name("error closing file", file.file_name);
}

bool BlockStore::open_waiting(LibraryFile& file, OpenKind kind, const std::string& name) {
  bool locking = locking_enabled();
  int delay = 1;
  for (;;) {
    dos::Result<std::unique_ptr<dos::File>> opened = dos::DosError::file_not_found;
    if (kind == OpenKind::create) {
      // The new library is made exclusively, never through a link planted
      // at its name, with the old library's permissions from the start. A
      // file of that name is what a program cut short left: removing it
      // removes a link itself, never what it names.
      opened = fs_.create_new(name, file.file_name);
      if (!opened && opened.error() == dos::DosError::file_exists && fs_.remove(name) == dos::DosError::none)
        opened = fs_.create_new(name, file.file_name);
    } else {
      dos::Access access = kind == OpenKind::read ? dos::Access::read : dos::Access::read_write;
      dos::Sharing sharing = !locking                 ? dos::Sharing::compatibility
                             : kind == OpenKind::read ? dos::Sharing::deny_write
                                                      : dos::Sharing::deny_read_write;
      opened = fs_.open(name, access, sharing);
      if (!opened && opened.error() == dos::DosError::invalid_access && sharing != dos::Sharing::compatibility)
        opened = fs_.open(name, access, dos::Sharing::compatibility);
    }
    if (opened && kind == OpenKind::create) {
      file.handle = std::move(*opened);
      return true;
    }
    if (opened) {
      std::unique_ptr<dos::File> handle = std::move(*opened);
      if (!locking && handle->wait_for_lock(kind == OpenKind::read ? dos::LockKind::shared
                                                                   : dos::LockKind::exclusive) != dos::DosError::none) {
        handle->close();
        return false;
      }
      // Under the lock no update is under way: a rollback file left beside
      // the library is from one that was cut short.
      if (kind == OpenKind::update) {
        if (roll_back(*handle, name)) {
          file.handle = std::move(handle);
          return true;
        }
        handle->close();
        return false;
      }
      if (!rollback_left(name)) {
        file.handle = std::move(handle);
        return true;
      }
      // A reader puts the library back under an exclusive lock, then opens
      // it again to read.
      handle->close();
      if (!put_back_under_lock(file.file_name)) return false;
      continue;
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
    messages_.output() << "...waiting for access to file \"" << file.file_name << "\"\n";
    messages_.output().flush();
    waiter_(delay);
    delay = (2 * delay) % 31;
  }
}

// Named after the library as the host stores it, and looked for only under
// that exact name (it is no DOS name): a program that names the library in
// another case finds the same file, and a missing one is told without
// reading through a folder of thousands of sources for another spelling.
std::string BlockStore::rollback_file_of(const std::string& name) {
  dos::Result<std::string> stored = fs_.host_path(name);
  return rollback_name(stored ? *stored : name);
}

bool BlockStore::rollback_left(const std::string& name) {
  std::string rollback_file = rollback_file_of(name);
  if (!fs_.exists_as_spelled(rollback_file)) return false;
  dos::Result<std::string> bytes = dos::read_file(fs_, rollback_file);
  Rollback rollback;
  return !bytes || decode_rollback(*bytes, rollback) != RollbackFile::foreign;
}

bool BlockStore::roll_back(dos::File& file, const std::string& name) {
  std::string rollback_file = rollback_file_of(name);
  if (!fs_.exists_as_spelled(rollback_file)) return true;
  dos::Result<std::string> bytes = dos::read_file(fs_, rollback_file);
  if (!bytes) return false;
  Rollback rollback;
  switch (decode_rollback(*bytes, rollback)) {
    case RollbackFile::foreign:
      return true;
    case RollbackFile::cut_short:  // written before the library was touched
      break;
    case RollbackFile::complete:
      if (put_back(file, rollback) != dos::DosError::none) return false;
      break;
  }
  return fs_.remove(rollback_file) == dos::DosError::none;
}

bool BlockStore::put_back_under_lock(const std::string& name) {
  LibraryFile updater;
  updater.file_name = name;
  if (!open_waiting(updater, OpenKind::update, name)) return false;
  close_handle(updater);
  return true;
}

bool BlockStore::settle_rollback(const std::string& name) {
  if (!rollback_left(name)) return true;
  if (fs_.exists(name)) return put_back_under_lock(name);
  return fs_.remove(rollback_file_of(name)) == dos::DosError::none;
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

bool BlockStore::read_file(std::string_view name, std::string& bytes) {
  if (!open_block_reader(name)) return false;
  dos::File& handle = *channels_.back()->file->handle;
  // Sized once from the file's length: a buffer kept from a read before
  // is neither moved nor cleared.
  dos::Result<int64_t> length = handle.seek(0, dos::Whence::end);
  bytes.resize(length ? size_t(*length) : 0);
  size_t have = 0;
  bool ok = handle.seek(0, dos::Whence::begin).ok();
  while (ok) {
    if (have == bytes.size()) bytes.resize(have + kBlockSize * 16);
    dos::Result<size_t> got = handle.read(bytes.data() + have, bytes.size() - have);
    ok = got && *got > 0;
    if (ok) have += *got;
  }
  bytes.resize(have);
  close_block_reader();
  return true;
}

void BlockStore::open_image_reader(std::string_view name, std::string_view bytes) {
  LibraryFile& file = files_.emplace_front();
  file.file_name = std::string(name);
  file.state = IMAGE;
  file.users = 1;
  file.image = bytes;
  auto channel = std::make_unique<Channel>();
  channel->file = &file;
  channels_.push_back(std::move(channel));
}

void BlockStore::seek(int64_t offset) {
  Channel& c = *channels_.back();
  c.block_number = offset / kBlockSize;
  c.position = kBlockSize;
  int32_t within = int32_t(offset % kBlockSize);
  if (within == 0) return;
  load_block(c);
  c.position = within;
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
    // A rollback file left beside the old library must not be applied to
    // the new one.
    if (!settle_rollback(file.file_name) || !open_waiting(file, OpenKind::create, file.temp_name)) {
      file.temp_name.clear();
      file.state = CLOSED;
      drop_user(file);
      return false;
    }
    file.state = CREATED;
    file.update_open = true;
  }
  file.write_failed = false;
  file.new_contents.clear();
  channels_.push_back(std::move(channel));
  return true;
}

size_t BlockStore::read_block_ahead(LibraryFile& file, int64_t block, std::array<uint8_t, kBlockSize>& buffer) {
  constexpr int64_t kBlocksAhead = 128;
  int64_t have = int64_t(file.ahead.size());
  int64_t offset = (block - file.ahead_first) * kBlockSize;
  if (block < file.ahead_first || offset >= have) {
    file.ahead.resize(size_t(kBlocksAhead * kBlockSize));
    file.ahead_first = block;
    size_t got = 0;
    if (file.handle->seek(block * kBlockSize, dos::Whence::begin).ok()) {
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
  size_t count = size_t(std::min<int64_t>(kBlockSize, std::max<int64_t>(0, have - offset)));
  std::copy_n(file.ahead.begin() + offset, count, buffer.begin());
  std::fill(buffer.begin() + long(count), buffer.end(), uint8_t(0));
  return count;
}

void BlockStore::load_block(Channel& channel) {
  LibraryFile& file = *channel.file;
  if (file.state == IMAGE) {
    int64_t from = std::min<int64_t>(channel.block_number * kBlockSize, int64_t(file.image.size()));
    size_t count = size_t(std::min<int64_t>(kBlockSize, int64_t(file.image.size()) - from));
    std::copy_n(file.image.begin() + from, count, channel.buffer.begin());
    std::fill(channel.buffer.begin() + long(count), channel.buffer.end(), uint8_t(0));
    if (count == 0) messages_.fatal_with_name("error reading file", file.file_name);
    ++channel.block_number;
    channel.position = 0;
    return;
  }
  if (!file.handle) {
    if (!make_room() || !open_waiting(file, OpenKind::read, file.file_name))
      messages_.fatal_with_name("error reopening file", file.file_name);
    file.state = READING;
  }
  // A file open for update is read ahead too: nothing writes it before
  // its write-back, which reads what is there again, and closes it.
  size_t got = read_block_ahead(file, channel.block_number, channel.buffer);
  if (got == 0) messages_.fatal_with_name("error reading file", file.file_name);
  ++channel.block_number;
  channel.position = 0;
}

void BlockStore::write_bytes(std::string_view bytes) {
  Channel& c = *channels_.back();
  while (!bytes.empty()) {
    if (c.position == kBlockSize) flush_block();
    size_t n = std::min(bytes.size(), size_t(kBlockSize - c.position));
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
  if (file.state == UPDATING) {
    // Kept until the writer is closed: only then is it known which blocks
    // change, and they can be saved first.
    file.new_contents.append(reinterpret_cast<const char*>(c.buffer.data()), c.buffer.size());
  } else {
    bool ok = file.handle->seek(c.block_number * kBlockSize, dos::Whence::begin).ok() &&
              file.handle->write(c.buffer.data(), c.buffer.size()) == dos::DosError::none;
    if (!ok) {
      file.write_failed = true;
      messages_.error_with_name("error writing file", file.file_name);
    }
  }
  c.position = 0;
  ++c.block_number;
}

bool BlockStore::write_rollback(const std::string& name, const std::string& bytes) {
  auto created = fs_.create_new_as_spelled(name);
  if (!created) return false;
  dos::File& file = **created;
  bool ok = file.write(bytes) == dos::DosError::none && file.sync() == dos::DosError::none;
  ok = file.close() == dos::DosError::none && ok && fs_.sync_directory(name) == dos::DosError::none;
  if (!ok) fs_.remove(name);
  return ok;
}

void BlockStore::write_update(LibraryFile& file) {
  dos::File& library = *file.handle;
  const std::string& contents = file.new_contents;
  // The part of the file the new contents cover, as it is now.
  dos::Result<int64_t> length = library.size();
  std::string old(length ? size_t(std::min<int64_t>(*length, int64_t(contents.size()))) : 0, '\0');
  size_t have = 0;
  if (length && library.seek(0, dos::Whence::begin)) {
    while (have < old.size()) {
      dos::Result<size_t> got = library.read(old.data() + have, old.size() - have);
      if (!got || *got == 0) break;
      have += *got;
    }
  }
  if (!length || have < old.size()) {
    messages_.error_with_name("error writing file", file.file_name);
    return;
  }
  // A block whose bytes are all there and equal (a short last block padded
  // with zeros counts as equal) is not written.
  Rollback rollback;
  rollback.length = *length;
  const size_t blocks = contents.size() / kBlockSize;
  for (size_t n = 0; n < blocks; ++n) {
    size_t at = n * kBlockSize;
    std::string_view was = at < old.size() ? std::string_view(old).substr(at, kBlockSize) : std::string_view();
    std::string_view now = std::string_view(contents).substr(at, kBlockSize);
    bool same = !was.empty() && now.substr(0, was.size()) == was &&
                now.find_first_not_of('\0', was.size()) == std::string_view::npos;
    if (!same) rollback.blocks.push_back({int64_t(n), std::string(was)});
  }
  // Nothing differs: the file is not touched, its date included.
  if (rollback.blocks.empty()) return;

  const std::string rollback_file = rollback_file_of(file.file_name);
  if (!write_rollback(rollback_file, encode_rollback(rollback))) {
    messages_.error_with_name("error writing file", file.file_name);
    return;
  }
  bool ok = library.reserve(std::max<int64_t>(*length, int64_t(contents.size()))) == dos::DosError::none;
  for (size_t n = 0; ok && n < rollback.blocks.size(); ++n) {
    int64_t at = rollback.blocks[n].block * kBlockSize;
    ok = library.seek(at, dos::Whence::begin).ok() &&
         library.write(contents.data() + at, kBlockSize) == dos::DosError::none;
  }
  ok = ok && library.sync() == dos::DosError::none;
  if (!ok) {
    messages_.error_with_name("error writing file", file.file_name);
    // Put the old library back now; when even that fails the rollback file
    // stays, and the next program to open the library puts it back.
    if (put_back(library, rollback) != dos::DosError::none) return;
  }
  fs_.remove(rollback_file);
}

bool BlockStore::reserve(int64_t length) {
  LibraryFile& file = *channels_.back()->file;
  if (file.state == UPDATING) return true;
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
  if (file.state == UPDATING && !file.write_failed) write_update(file);
  file.new_contents.clear();
  if (file.handle) close_handle(file);
  if (!file.temp_name.empty()) {
    // A created file replaces the old one only when all of it was written,
    // so a failed write never loses the library that was there.
    std::string temp = std::move(file.temp_name);
    file.temp_name.clear();
    if (file.write_failed || fs_.replace(temp, file.file_name) != dos::DosError::none) {
      fs_.remove(temp);
      if (!file.write_failed) messages_.error_with_name("error writing file", file.file_name);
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
  Channel& c = *channels_.back();
  // Most integers lie whole in the current block: read them from it at once.
  if (c.position <= kBlockSize - 5) {
    const uint8_t* at = c.buffer.data() + c.position;
    if (at[0] < 0x80) {
      ++c.position;
      return at[0];
    }
    // A length of 0 still takes the one value byte, as below.
    int n = at[0] - 0x80;
    if (n <= 4) {
      uint32_t value = uint32_t(int32_t(int8_t(at[1])));
      for (int i = 1; i < n; ++i) value = (value << 8) | at[i + 1];
      c.position += 1 + (n > 0 ? n : 1);
      return int32_t(value);
    }
  }
  uint8_t first = read_byte();
  if (first < 0x80) return first;
  int n = first - 0x80;
  uint32_t value = uint32_t(int32_t(int8_t(read_byte())));
  for (int i = 1; i < n; ++i) value = (value << 8) | read_byte();
  return int32_t(value);
}

std::string BlockStore::read_string() {
  uint8_t length = read_byte();
  Channel& c = *channels_.back();
  if (c.position + length <= kBlockSize) {
    std::string text(reinterpret_cast<const char*>(c.buffer.data() + c.position), length);
    c.position += length;
    return text;
  }
  std::string text(length, '\0');
  for (char& ch : text) ch = char(read_byte());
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
  saved_break_ = fs_.break_flag().on();
  fs_.break_flag().set(false);
}

void BlockStore::break_restore() {
  if (saved_break_) fs_.break_flag().set(*saved_break_);
  saved_break_.reset();
}

}  // namespace library
