// An in-memory file system with DOS sharing rules and injectable faults.
#include <algorithm>
#include <cctype>
#include <map>

#include "dos/files.h"

namespace dos {

namespace {

// Makes the map key under which different spellings of a name meet: upper case, backslashes only,
// runs of them folded to one and a trailing one dropped. "c:/games//a.dat" becomes
// "C:\GAMES\A.DAT". The backslash stays in "\" and "C:\", where it marks the root.
std::string key_of(const std::string& name) {
  std::string key;
  key.reserve(name.size());
  for (char c : name) {
    char k = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (k == '\\' && !key.empty() && key.back() == '\\') continue;
    key.push_back(k);
  }
  if (key.size() > 1 && key.back() == '\\' && key[key.size() - 2] != ':') key.pop_back();
  return key;
}

// Expects a key made by key_of. "C:\GAMES\A.DAT" gives "C:\GAMES", "C:A.DAT" gives "C:" with its
// colon, and a bare "A.DAT" gives the empty string.
std::string parent_key(const std::string& key) {
  size_t cut = key.find_last_of("\\:");
  if (cut == std::string::npos) return "";
  if (key[cut] == ':') return key.substr(0, cut + 1);
  return key.substr(0, cut);
}

struct Node {
  std::string name;  // as created
  std::string data;
  DosDateTime time;
  bool directory = false;
  int64_t changed = 0;  // the change clock's value at its last change
  uint64_t serial = 0;  // a new one for every file made
  // The lock counts cover the files now open: open raises them and FakeFile::release lowers them.
  int shared_locks = 0;
  int exclusive_locks = 0;
};

}  // namespace

// The state behind the file system. Each FakeFile keeps a reference to it, so open files must be
// gone before the file system is destroyed.
struct FakeFileSystem::Impl {
  Clock* clock;
  // Keyed by key_of. Open files share ownership of their node, so it lives on when its entry is
  // removed or put installs another in its place.
  std::map<std::string, std::shared_ptr<Node>> nodes;
  std::map<Operation, int> countdown;
  std::map<Operation, DosError> fault;
  std::map<Operation, int> stop_countdown;
  bool stopped = false;
  // A negative value means unlimited space, and take_space then keeps no account.
  int64_t free_space = -1;
  int64_t change_tick = 0;
  uint64_t serials = 0;

  void touched(Node& node) { node.changed = ++change_tick; }
  // Used for files only; directories are made without a serial or a change number.
  std::shared_ptr<Node> new_node() {
    auto node = std::make_shared<Node>();
    node->serial = ++serials;
    touched(*node);
    return node;
  }

  DosDateTime now() { return DosDateTime::from((clock ? *clock : system_clock()).now()); }

  // Operations that can be made to fail call this before they change anything. Pending stops are
  // counted first, then the stopped state refuses the call, and only then are single faults
  // counted, so a refused call does not use up a fault. With fail_nth(op, 3, e) the count goes 3,
  // 2, 1 through two good calls; the third brings it to 0, returns e and erases the entry, so the
  // fault fires once.
  DosError injected(Operation op) {
    // The call that brings the count to zero is itself already refused, unless it is an open or a
    // close.
    if (auto stop = stop_countdown.find(op); stop != stop_countdown.end() && --stop->second <= 0) {
      stop_countdown.erase(stop);
      stopped = true;
    }
    // Open and close still work while stopped, so files can be opened and read and handles given
    // back.
    if (stopped && op != Operation::open && op != Operation::close) return DosError::write_fault;
    auto it = countdown.find(op);
    if (it == countdown.end()) return DosError::none;
    if (--it->second > 0) return DosError::none;
    countdown.erase(it);
    return fault[op];
  }

  // Drives, the root and the current directory have no node of their own and count as existing.
  bool parent_exists(const std::string& key) {
    std::string parent = parent_key(key);
    if (parent.empty() || parent.back() == ':' || parent == "\\") return true;
    auto it = nodes.find(parent);
    return it != nodes.end() && it->second->directory;
  }

  DosError missing(const std::string& key) {
    return parent_exists(key) ? DosError::file_not_found : DosError::path_not_found;
  }

  // Works from the outermost missing directory inwards. The stored spelling is cut from the front
  // of the caller's name: "C:\Games\a.dat" has the parent key "C:\GAMES" of 8 characters, so the
  // directory is named "C:\Games".
  void make_parents(const std::string& key, const std::string& name) {
    std::string parent = parent_key(key);
    if (parent.empty() || parent.back() == ':' || parent == "\\" || nodes.count(parent)) return;
    make_parents(parent, name.substr(0, std::min(name.size(), parent.size())));
    auto node = std::make_shared<Node>();
    node->name = name.substr(0, std::min(name.size(), parent.size()));
    node->directory = true;
    node->time = now();
    nodes[parent] = node;
  }

  // Accounts for a file growing or shrinking; false when the disk is full.
  bool take_space(int64_t old_size, int64_t new_size) {
    if (free_space < 0) return true;
    // Growth is negative for a shrinking file, which then gives space back: with 40 free, going
    // from 60 to 10 bytes leaves 90.
    int64_t growth = new_size - old_size;
    if (growth > free_space) return false;
    free_space -= growth;
    return true;
  }
};

namespace {

// One open file: its position, access and lock are its own, while the bytes live in the shared
// node, so other open files on that node see a write at once.
class FakeFile : public File {
 public:
  FakeFile(FakeFileSystem::Impl& fs, std::shared_ptr<Node> node, Access access, int lock)
      : fs_(fs), node_(std::move(node)), access_(access), lock_(lock) {}
  // A file dropped without close gives back its lock and reservation, but gets no new time and
  // does not count as a close operation.
  ~FakeFile() override { release(); }

  Result<size_t> read(void* buffer, size_t count) override {
    if (closed_) return DosError::invalid_handle;
    if (access_ == Access::write) return DosError::access_denied;
    // Seeking past the end is allowed, so this test also keeps the unsigned subtraction below from
    // wrapping.
    if (position_ >= static_cast<int64_t>(node_->data.size())) return size_t{0};
    size_t n = std::min(count, node_->data.size() - static_cast<size_t>(position_));
    node_->data.copy(static_cast<char*>(buffer), n, static_cast<size_t>(position_));
    position_ += static_cast<int64_t>(n);
    return n;
  }

  DosError write(const void* buffer, size_t count) override {
    if (closed_) return DosError::invalid_handle;
    if (access_ == Access::read) return DosError::access_denied;
    if (DosError e = fs_.injected(FakeFileSystem::Operation::write); e != DosError::none) return e;
    int64_t end = position_ + static_cast<int64_t>(count);
    int64_t old_size = static_cast<int64_t>(node_->data.size());
    if (end > old_size) {
      // Charges only for bytes beyond both the old size and the reservation. With 10 bytes stored
      // and 100 reserved, a write ending at 80 costs nothing and one ending at 130 takes 30. A
      // refusal leaves data and position unchanged.
      if (end > reserved_ && !fs_.take_space(std::max(old_size, reserved_), end)) return DosError::write_fault;
      // When the position was past the end, the gap is filled with zero bytes.
      node_->data.resize(static_cast<size_t>(end));
    }
    node_->data.replace(static_cast<size_t>(position_), count, static_cast<const char*>(buffer), count);
    position_ = end;
    written_ = true;
    fs_.touched(*node_);
    return DosError::none;
  }

  Result<int64_t> seek(int64_t offset, Whence whence) override {
    int64_t base = whence == Whence::begin ? 0 : whence == Whence::current ? position_
                                                                            : static_cast<int64_t>(node_->data.size());
    if (base + offset < 0) return DosError::invalid_function;
    position_ = base + offset;
    return position_;
  }

  Result<int64_t> size() override { return static_cast<int64_t>(node_->data.size()); }

  DosError truncate(int64_t length) override {
    if (access_ == Access::read) return DosError::access_denied;
    // Truncating looks at the stopped state only; it does not advance an operation count.
    if (fs_.stopped) return DosError::write_fault;
    int64_t old_size = static_cast<int64_t>(node_->data.size());
    if (length > old_size && !fs_.take_space(old_size, length)) return DosError::write_fault;
    if (length < old_size) fs_.take_space(old_size, length);
    node_->data.resize(static_cast<size_t>(length));
    written_ = true;
    fs_.touched(*node_);
    return DosError::none;
  }

  // Sets space aside without changing the file's size: reserving 100 for a file of 10 bytes takes
  // 90 from the disk. Later writes draw on it, and release returns what was not used.
  DosError reserve(int64_t length) override {
    if (access_ == Access::read) return DosError::access_denied;
    if (fs_.stopped) return DosError::write_fault;
    int64_t have = std::max(static_cast<int64_t>(node_->data.size()), reserved_);
    if (length <= have) return DosError::none;
    if (!fs_.take_space(have, length)) return DosError::write_fault;
    reserved_ = length;
    return DosError::none;
  }

  DosError sync() override {
    if (closed_) return DosError::invalid_handle;
    return fs_.injected(FakeFileSystem::Operation::sync);
  }

  Result<DosDateTime> date_time() override { return node_->time; }
  DosError set_date_time(DosDateTime when) override {
    node_->time = when;
    // Keeps close from stamping the current time over the one set here.
    time_set_ = true;
    fs_.touched(*node_);
    return DosError::none;
  }

  DosError close() override {
    if (closed_) return DosError::invalid_handle;
    // An injected error is reported, but the file is closed all the same; a second close gives
    // invalid_handle.
    DosError e = fs_.injected(FakeFileSystem::Operation::close);
    if (written_ && !time_set_) node_->time = fs_.now();
    release();
    return e;
  }

 private:
  // Reached from both close and the destructor; closed_ lets the body run once, so the lock counts
  // are not lowered twice.
  void release() {
    if (closed_) return;
    closed_ = true;
    // Returns the unused part of the reservation: 100 reserved and 60 written gives back 40.
    if (reserved_ > static_cast<int64_t>(node_->data.size()))
      fs_.take_space(reserved_, static_cast<int64_t>(node_->data.size()));
    if (lock_ > 0) --node_->shared_locks;
    if (lock_ < 0) --node_->exclusive_locks;
  }

  FakeFileSystem::Impl& fs_;
  std::shared_ptr<Node> node_;
  Access access_;
  int lock_;  // 1 shared, -1 exclusive, 0 none
  int64_t position_ = 0;
  int64_t reserved_ = 0;
  bool written_ = false;
  bool time_set_ = false;
  bool closed_ = false;
};

}  // namespace

// The clock is borrowed and must outlive the file system; with a null pointer, times come from the
// system clock.
FakeFileSystem::FakeFileSystem(Clock* clock) : impl_(std::make_unique<Impl>()) { impl_->clock = clock; }
// Defined here because the unique_ptr needs the complete Impl to delete it.
FakeFileSystem::~FakeFileSystem() = default;

Result<std::unique_ptr<File>> FakeFileSystem::open(const std::string& name, Access access, Sharing sharing) {
  if (DosError e = impl_->injected(Operation::open); e != DosError::none) return e;
  std::string key = key_of(name);
  auto it = impl_->nodes.find(key);
  if (it == impl_->nodes.end()) return impl_->missing(key);
  Node& node = *it->second;
  if (node.directory) return DosError::access_denied;
  int lock = 0;
  if (sharing == Sharing::deny_write) lock = 1;
  // Denying reads is treated like denying everything: both take the exclusive lock.
  if (sharing == Sharing::deny_read_write || sharing == Sharing::deny_read) lock = -1;
  // Shared locks can coexist, while an exclusive one needs the file free of locks. An open that
  // takes no lock is not held up by those of others.
  if (lock != 0 && (node.exclusive_locks > 0 || (lock < 0 && node.shared_locks > 0)))
    return DosError::access_denied;
  if (lock > 0) ++node.shared_locks;
  if (lock < 0) ++node.exclusive_locks;
  return std::unique_ptr<File>(new FakeFile(*impl_, it->second, access, lock));
}

Result<std::unique_ptr<File>> FakeFileSystem::create(const std::string& name) {
  if (DosError e = impl_->injected(Operation::create); e != DosError::none) return e;
  std::string key = key_of(name);
  if (!impl_->parent_exists(key)) return DosError::path_not_found;
  auto it = impl_->nodes.find(key);
  if (it != impl_->nodes.end()) {
    Node& node = *it->second;
    if (node.directory || node.shared_locks > 0 || node.exclusive_locks > 0) return DosError::access_denied;
    // An existing file is emptied in place, so it keeps its serial and stored spelling, and files
    // already open on it see the empty data.
    impl_->take_space(static_cast<int64_t>(node.data.size()), 0);
    node.data.clear();
    node.time = impl_->now();
    impl_->touched(node);
    return std::unique_ptr<File>(new FakeFile(*impl_, it->second, Access::read_write, 0));
  }
  auto node = impl_->new_node();
  node->name = name;
  node->time = impl_->now();
  impl_->nodes[key] = node;
  return std::unique_ptr<File>(new FakeFile(*impl_, node, Access::read_write, 0));
}

Result<std::unique_ptr<File>> FakeFileSystem::create_new(const std::string& name, const std::string&, bool) {
  // Checked before create counts the operation, so a name already taken does not use up an
  // injected create fault.
  if (impl_->nodes.count(key_of(name))) return DosError::file_exists;
  return create(name);
}

DosError FakeFileSystem::remove(const std::string& name) {
  if (DosError e = impl_->injected(Operation::remove); e != DosError::none) return e;
  std::string key = key_of(name);
  auto it = impl_->nodes.find(key);
  if (it == impl_->nodes.end()) return impl_->missing(key);
  if (it->second->directory || it->second->shared_locks || it->second->exclusive_locks)
    return DosError::access_denied;
  impl_->take_space(static_cast<int64_t>(it->second->data.size()), 0);
  impl_->nodes.erase(it);
  return DosError::none;
}

DosError FakeFileSystem::rename(const std::string& from, const std::string& to) {
  if (impl_->stopped) return DosError::write_fault;
  std::string source = key_of(from), target = key_of(to);
  auto it = impl_->nodes.find(source);
  if (it == impl_->nodes.end()) return impl_->missing(source);
  // Names that differ only in case or slashes have the same key; such a rename succeeds and leaves
  // the stored spelling alone.
  if (source == target) return DosError::none;
  if (impl_->nodes.count(target)) return DosError::access_denied;
  if (!impl_->parent_exists(target)) return DosError::path_not_found;
  // The copy keeps the node alive when its old entry is erased.
  auto node = it->second;
  impl_->nodes.erase(it);
  node->name = to;
  impl_->touched(*node);
  impl_->nodes[target] = node;
  return DosError::none;
}

DosError FakeFileSystem::replace(const std::string& from, const std::string& to) {
  // Tested before injected, so calls made while stopped do not advance the replace counts.
  if (impl_->stopped) return DosError::write_fault;
  if (DosError e = impl_->injected(Operation::replace); e != DosError::none) return e;
  std::string source = key_of(from), target = key_of(to);
  auto it = impl_->nodes.find(source);
  if (it == impl_->nodes.end()) return impl_->missing(source);
  if (source == target) return DosError::none;
  if (!impl_->parent_exists(target)) return DosError::path_not_found;
  auto old = impl_->nodes.find(target);
  if (old != impl_->nodes.end()) {
    if (old->second->directory) return DosError::access_denied;
    // The replaced file's bytes become free; the moved file's were paid for when it was written.
    impl_->take_space(static_cast<int64_t>(old->second->data.size()), 0);
  }
  auto node = it->second;
  impl_->nodes.erase(it);
  // The target's old spelling survives: replacing "Save.dat" under the name "SAVE.DAT" leaves
  // "Save.dat". Erasing the source does not invalidate old, as the two keys are known to differ
  // here.
  node->name = old != impl_->nodes.end() ? old->second->name : to;
  impl_->touched(*node);
  impl_->nodes[target] = node;
  return DosError::none;
}

DosError FakeFileSystem::make_directory(const std::string& name) {
  std::string key = key_of(name);
  if (impl_->nodes.count(key)) return DosError::access_denied;
  if (!impl_->parent_exists(key)) return DosError::path_not_found;
  auto node = std::make_shared<Node>();
  node->name = name;
  node->directory = true;
  node->time = impl_->now();
  impl_->nodes[key] = node;
  return DosError::none;
}

DosError FakeFileSystem::remove_directory(const std::string& name) {
  std::string key = key_of(name);
  auto it = impl_->nodes.find(key);
  // A name that belongs to a file is answered like one that does not exist.
  if (it == impl_->nodes.end() || !it->second->directory) return DosError::path_not_found;
  for (const auto& [other, node] : impl_->nodes)
    if (parent_key(other) == key) return DosError::access_denied;
  impl_->nodes.erase(it);
  return DosError::none;
}

Result<DosDateTime> FakeFileSystem::file_time(const std::string& name) {
  std::string key = key_of(name);
  auto it = impl_->nodes.find(key);
  if (it == impl_->nodes.end()) return impl_->missing(key);
  return it->second->time;
}

bool FakeFileSystem::exists(const std::string& name) { return impl_->nodes.count(key_of(name)) > 0; }

bool FakeFileSystem::is_directory(const std::string& name) {
  auto it = impl_->nodes.find(key_of(name));
  return it != impl_->nodes.end() && it->second->directory;
}

// "C:\GAMES\*.DAT" is split into the directory key "C:\GAMES" and the pattern "*.DAT". Only direct
// children of the directory are listed, files and directories alike, under their stored spelling.
Result<std::vector<DirEntry>> FakeFileSystem::search(const std::string& pattern) {
  auto [directory, last] = split_dos_name(pattern);
  std::string dir_key = key_of(directory);
  if (!directory.empty() && dir_key.back() != ':' && dir_key != "\\") {
    auto it = impl_->nodes.find(dir_key);
    if (it == impl_->nodes.end() || !it->second->directory) return DosError::path_not_found;
  }
  std::vector<DirEntry> entries;
  for (const auto& [key, node] : impl_->nodes) {
    if (parent_key(key) != (dir_key == "\\" ? "\\" : dir_key) &&
        !(dir_key.empty() && parent_key(key).empty()))
      continue;
    std::string base = split_dos_name(node->name).second;
    // A pattern that ends in a separator lists the whole directory.
    if (!wildcard_match(last.empty() ? "*" : last, base)) continue;
    DirEntry entry;
    entry.name = base;
    entry.is_directory = node->directory;
    entry.size = static_cast<int64_t>(node->data.size());
    entry.time = node->time;
    entries.push_back(std::move(entry));
  }
  // The map runs in upper-case key order, while this compares the stored spellings, so "Z" comes
  // before "a".
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

// The result has one slot for each name, in the same order; a slot stays empty for a missing file,
// a directory or a name spelled differently.
std::vector<std::optional<FileIdentity>> FakeFileSystem::identities(const std::string& directory,
                                                                    const std::vector<std::string>& names) {
  std::vector<std::optional<FileIdentity>> result(names.size());
  std::string prefix = directory.empty() ? "" : key_of(directory) + "\\";
  for (size_t i = 0; i < names.size(); ++i) {
    auto it = impl_->nodes.find(key_of(prefix + names[i]));
    if (it == impl_->nodes.end() || it->second->directory) continue;
    // Taken exactly as stored, as the host's lookup is.
    if (split_dos_name(it->second->name).second != names[i]) continue;
    const Node& node = *it->second;
    // The date goes above the 16 bits of the time: date 0x5A21 and time 0x6000 give 0x5A216000.
    result[i] = FileIdentity{static_cast<int64_t>(node.data.size()), int64_t{node.time.date} << 16 | node.time.time,
                             node.changed, node.serial};
  }
  return result;
}

// Asking advances the clock, so a change made later gets a number above the one returned, and an
// earlier change has one below it.
std::optional<int64_t> FakeFileSystem::change_clock(const std::string&) { return ++impl_->change_tick; }

bool FakeFileSystem::has_directory_named(const std::string& directory, const std::string& name) {
  auto it = impl_->nodes.find(key_of(directory.empty() ? name : key_of(directory) + "\\" + name));
  if (it == impl_->nodes.end() || !it->second->directory) return false;
  // Directories are stored as the caller spelled them, perhaps with a trailing separator; left in
  // place, it would make the last part empty.
  std::string stored = it->second->name;
  while (!stored.empty() && (stored.back() == '\\' || stored.back() == '/')) stored.pop_back();
  return split_dos_name(stored).second == name;
}

void FakeFileSystem::put(const std::string& name, std::string bytes) { put(name, std::move(bytes), impl_->now()); }

// Sets up a file directly: no fault is counted, no lock checked and no space charged. The node is
// new even when the name exists, so files already open keep the old data.
void FakeFileSystem::put(const std::string& name, std::string bytes, DosDateTime when) {
  std::string key = key_of(name);
  impl_->make_parents(key, name);
  auto node = impl_->new_node();
  node->name = name;
  node->data = std::move(bytes);
  node->time = when;
  impl_->nodes[key] = node;
}

std::optional<std::string> FakeFileSystem::contents(const std::string& name) const {
  auto it = impl_->nodes.find(key_of(name));
  if (it == impl_->nodes.end() || it->second->directory) return std::nullopt;
  return it->second->data;
}

void FakeFileSystem::set_time(const std::string& name, DosDateTime when) {
  auto it = impl_->nodes.find(key_of(name));
  if (it == impl_->nodes.end()) return;
  it->second->time = when;
  impl_->touched(*it->second);
}

std::vector<std::string> FakeFileSystem::names() const {
  std::vector<std::string> out;
  for (const auto& [key, node] : impl_->nodes)
    if (!node->directory) out.push_back(node->name);
  return out;
}

// Counting starts at 1 with the next call, and a second request for the same operation replaces
// the first.
void FakeFileSystem::fail_nth(Operation op, int n, DosError error) {
  impl_->countdown[op] = n;
  impl_->fault[op] = error;
}

void FakeFileSystem::stop_at(Operation op, int n) { impl_->stop_countdown[op] = n; }

// Faults set with fail_nth stay pending.
void FakeFileSystem::resume() {
  impl_->stop_countdown.clear();
  impl_->stopped = false;
}

void FakeFileSystem::set_free_space(int64_t bytes) { impl_->free_space = bytes; }

}  // namespace dos
