#include "gnat/compiler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <set>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "gnat/ali.h"
#include "gnat/installation.h"
#include "gnat/source_head.h"
#include "gnat/stamp_index.h"
#include "library/messages.h"
#include "library/store.h"
#include "quern/paths.h"
#include "stand-ins/zon_answer.h"

namespace gnat {

namespace {

struct Failure {
  std::string message;
};

// The folders under the object directory: sources split by gnatchop, and
// the scratch folder of a spec checked alone (-gnatc never writes the real
// .ali).
constexpr const char* kChopFolder = "kxchop";
const std::string kChopScratchFolder = "kxchop-new-";
constexpr const char* kCheckFolder = "kxcheck";
// The index of the .ali files' stamps, in a folder of its own under the
// objects: a new file made among a few names is made without reading
// through all the objects (whose names a new one must not match in any
// case).
constexpr const char* kStampFolder = "kxstamps";
constexpr const char* kStampIndexFile = "index";
constexpr int kDeepestSubunit = 100;

struct Options {
  std::string library;
  std::string object_dir;
  bool object_dir_given = false;
  std::vector<std::string> include_dirs;
  std::vector<std::string> gnat_options;
  std::string source;
  std::string answer_file;
};

Options scan(const std::vector<std::string>& arguments) {
  Options o;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    bool has_next = i + 1 < arguments.size();
    bool takes_word = false;
    if (a == "-E" && has_next) {
      o.answer_file = arguments[++i];
    } else if (a == "-L" && has_next) {
      o.library = arguments[++i];
    } else if (a == "-D" && has_next) {
      o.object_dir = arguments[++i];
      o.object_dir_given = true;
    } else if (a.rfind("-I", 0) == 0 && a != "-I-" && (a.size() > 2 || has_next)) {
      o.include_dirs.push_back(a.size() > 2 ? a.substr(2) : arguments[++i]);
    } else if (is_kit_option(a, takes_word)) {
      if (takes_word && has_next) ++i;
    } else if (a.size() > 1 && a[0] == '-') {
      o.gnat_options.push_back(a);
    } else {
      o.source = a;
    }
  }
  return o;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string extension_of(const std::string& file) {
  size_t dot = file.rfind('.');
  return dot == std::string::npos ? "" : lower(file.substr(dot));
}

// Where the sources GNAT names (by file name alone) are, in GNAT's search
// order. Each folder is read once as a whole, so that checking the dates of
// every source of a large project costs a directory read, not a lookup per
// file and per unit.
class Sources {
 public:
  // The folder of split sources is searched last, once it exists.
  Sources(dos::FileSystem& fs, std::vector<std::string> directories, std::string chop_directory, bool chop_exists)
      : fs_(fs), directories_(std::move(directories)), chop_directory_(std::move(chop_directory)) {
    if (chop_exists) chopped();
  }

  // The stored directory holding the file, or nothing.
  std::optional<std::string> directory_of(const std::string& file) {
    if (const Entry* e = find(file)) return e->directory;
    return std::nullopt;
  }

  std::optional<dos::DosDateTime> time_of(const std::string& file) {
    if (const Entry* e = find(file)) return e->time;
    return std::nullopt;
  }

  // The user's source a GNAT file stands for, as directory and file: a file
  // split by gnatchop names its source in its Source_Reference pragma.
  std::pair<std::string, std::string> origin(const std::string& file) {
    auto d = directory_of(file);
    if (!d) return {"", file};
    if (*d != chop_directory_) return {*d, file};
    auto text = dos::read_file(fs_, quern::join_path(*d, file));
    if (text) {
      std::string_view t = *text;
      size_t open = t.find('"'), close = open == std::string_view::npos ? open : t.find('"', open + 1);
      if (t.rfind("pragma Source_Reference", 0) == 0 && close != std::string_view::npos) {
        auto [dir, name] = dos::split_dos_name(std::string(t.substr(open + 1, close - open - 1)));
        return {stored_directory(dir), name};
      }
    }
    return {*d, file};
  }

  // After sources were split into the folder of split sources.
  void chopped() {
    if (!chop_listed_) directories_.push_back(chop_directory_);
    chop_listed_ = true;
    listings_.clear();
  }

 private:
  struct Entry {
    std::string directory;
    dos::DosDateTime time;
  };
  using Listing = std::map<std::string, Entry>;  // by lower-case name

  const Entry* find(const std::string& file) {
    std::string key = lower(file);
    for (const std::string& d : directories_) {
      const Listing& listing = listing_of(d);
      auto e = listing.find(key);
      if (e != listing.end()) return &e->second;
    }
    return nullptr;
  }

  const Listing& listing_of(const std::string& directory) {
    auto known = listings_.find(directory);
    if (known != listings_.end()) return known->second;
    Listing& listing = listings_[directory];
    if (auto found = fs_.search(quern::join_path(directory, "*")))
      for (const dos::DirEntry& e : *found)
        if (!e.is_directory) listing.emplace(lower(e.name), Entry{directory, e.time});
    return listing;
  }

  dos::FileSystem& fs_;
  std::vector<std::string> directories_;
  std::string chop_directory_;
  bool chop_listed_ = false;
  std::map<std::string, Listing> listings_;
};

// One source GNAT compiles, and what came of it.
struct Job {
  std::string directory;  // stored form
  std::string file;
  bool spec_alone = false;  // a spec without a body file
};

struct Compiled {
  AliFile ali;
  std::string stem;
  bool needs_body = false;     // the spec alone cannot generate code
  std::string old_spec_stamp;  // the spec's D stamp before this compile
};

// The text of a file GNAT wrote, or "" when there is none; the file is
// removed when asked.
std::string read_text(dos::FileSystem& fs, const std::string& name, bool remove) {
  auto text = dos::read_file(fs, name);
  if (remove) fs.remove(name);
  return text ? *text : std::string();
}

std::optional<AliFile> read_ali(dos::FileSystem& fs, const std::string& name) {
  auto text = dos::read_file(fs, name);
  if (!text) return std::nullopt;
  return parse_ali(*text);
}

library::DateStamp add_seconds(library::DateStamp s, int seconds) {
  s.seconds += seconds;
  while (s.seconds < 0) {
    s.seconds += 86400;
    --s.day;
  }
  while (s.seconds >= 86400) {
    s.seconds -= 86400;
    ++s.day;
  }
  return s;
}

class Adapter {
 public:
  Adapter(const Options& options, const AdapterRun& run, dos::FileSystem& fs, const dos::Environment& env,
          dos::Clock& clock, dos::ProcessRunner& runner, std::ostream& out)
      : o_(options),
        run_(run),
        fs_(fs),
        env_(env),
        clock_(clock),
        runner_(runner),
        out_(out),
        messages_("ada", out) {}

  int compile() {
    auto gcc = find_gnat_program(fs_, env_, "gcc");
    if (!gcc) throw Failure{"GNAT's gcc was not found along PATH"};
    gcc_ = *gcc;
    read_library();
    prepare_directories();
    std::vector<Job> jobs = plan();
    std::vector<Compiled> results;
    for (const Job& job : jobs) {
      auto compiled = compile_job(job);
      if (!compiled) return 1;
      results.push_back(std::move(*compiled));
    }
    return enter(results);
  }

 private:
  std::string library_name() const { return o_.library.empty() ? "ada.lib" : o_.library; }

  // What the compile needs from the library, read without holding it.
  void read_library() {
    library::Store store(fs_, env_, messages_);
    if (!store.open_library(o_.library, {.links_recursive = true})) {
      if (fs_.exists(library_name())) {
        store.report_unreadable_library(o_.library);
        throw Failure{};
      }
    } else {
      object_dir_ = store.main_header().aux_directory;
      store.main_library()->for_each_unit([&](library::UnitEntry* u) {
        if (stamps_may_mark(*u)) units_to_check_.push_back({u->host_file_name, u->needs_body && !u->body});
      });
      std::set<std::string> seen;
      for (library::LoadedLibrary* lib : store.library_list()) {
        std::string base = lib->library_index == 0 ? "" : stored_directory(library::directory_part(lib->library_file_name));
        lib->for_each_unit([&](library::UnitEntry* u) {
          for (const std::string& d : {u->source_directory, u->body ? u->body->source_directory : std::string()}) {
            std::string dir = d.empty() || lib->library_index == 0 ? d : quern::join_path(base, d);
            dir = stored_directory(dir);
            if (seen.insert(dir).second) library_dirs_.push_back(dir);
          }
        });
      }
    }
    if (o_.object_dir_given) object_dir_ = o_.object_dir;
  }

  void prepare_directories() {
    if (!object_dir_.empty() && !fs_.is_directory(object_dir_)) fs_.make_directory(object_dir_);
    chop_dir_ = stored_directory(quern::join_path(object_dir_, kChopFolder));
    // The adapter makes the folder by this name: looked up exactly, it is
    // found without reading through every object beside it.
    chop_dir_exists_ = fs_.has_directory_named(object_dir_, kChopFolder);
    auto [request_dir, request_file] = dos::split_dos_name(o_.source);
    request_dir_ = stored_directory(request_dir);
    std::vector<std::string> dirs{request_dir_};
    for (const std::string& d : o_.include_dirs) dirs.push_back(stored_directory(d));
    std::string include_path = env_.value_or_empty("ADA_INCLUDE_PATH");
    for (const std::string& d : dos::path_directories(dos::FakeEnvironment{{"PATH", include_path}}))
      dirs.push_back(stored_directory(d));
    for (const std::string& d : library_dirs_)
      if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    search_dirs_ = dirs;
    sources_ = std::make_unique<Sources>(fs_, dirs, chop_dir_, chop_dir_exists_);
  }

  std::vector<Job> plan() {
    auto [dir, file] = dos::split_dos_name(o_.source);
    std::string ext = extension_of(file);
    std::vector<Job> jobs;
    auto add = [&](const Job& job) {
      for (const Job& j : jobs)
        if (j.directory == job.directory && lower(j.file) == lower(job.file)) return;
      jobs.push_back(job);
    };
    if (ext == ".ads" || ext == ".adb") {
      add(plan_file(request_dir_, file));
    } else {
      for (const std::string& chopped : chop())
        add(plan_file(chop_dir_, chopped));
    }
    return jobs;
  }

  Job plan_file(const std::string& directory, const std::string& file) {
    std::string dir = directory, name = file;
    for (int depth = 0; depth < kDeepestSubunit; ++depth) {
      auto text = dos::read_file(fs_, quern::join_path(dir, name));
      if (!text) throw Failure{"can't read source file '" + quern::join_path(dir, name) + "'"};
      SourceHead head = read_source_head(*text);
      if (head.subunit) {
        // A subunit has no object of its own: its root library unit's body
        // is compiled, and with it every subunit.
        std::string parent = head.parent;
        std::replace(parent.begin(), parent.end(), '.', '-');
        name = parent + ".adb";
        auto found = sources_->directory_of(name);
        if (!found) throw Failure{"can't find '" + name + "', the parent of subunit '" + file + "'"};
        dir = *found;
        continue;
      }
      // GNAT names the object and the .ali after the file as it is stored.
      name = stored_name(dir, name);
      if (extension_of(name) == ".ads") {
        std::string body = file_stem(name) + ".adb";
        if (fs_.exists(quern::join_path(dir, body))) return {dir, stored_name(dir, body), false};
        return {dir, name, true};
      }
      return {dir, name, false};
    }
    throw Failure{"subunits of '" + file + "' nest too deeply"};
  }

  // The name of an existing file as the host stores it (DOS names are
  // found ignoring case).
  std::string stored_name(const std::string& directory, const std::string& file) {
    std::string host = host_name(fs_, quern::join_path(directory, file));
    size_t slash = host.find_last_of("/\\");
    return slash == std::string::npos ? host : host.substr(slash + 1);
  }

  // Splits the request with gnatchop; a split file that did not change keeps
  // its date, so that what depends on it is not recompiled.
  std::vector<std::string> chop() {
    auto gnatchop = find_gnat_program(fs_, env_, "gnatchop");
    if (!gnatchop) throw Failure{"GNAT's gnatchop was not found along PATH"};
    if (!fs_.exists(o_.source)) throw Failure{"can't read source file '" + o_.source + "'"};
    // Per source, so that splits of two files made at once do not meet.
    std::string split = file_stem(dos::split_dos_name(o_.source).second);
    std::string scratch = stored_directory(quern::join_path(object_dir_, kChopScratchFolder + split));
    remove_directory_files(scratch);
    fs_.make_directory(scratch);
    if (!chop_dir_exists_ && !fs_.is_directory(chop_dir_)) fs_.make_directory(chop_dir_);
    chop_dir_exists_ = true;
    std::string listing = quern::join_path(object_dir_, "kxchop-" + split + ".out");
    dos::ExitStatus status = runner_.run_with_output(
        *gnatchop, {"-r", "-w", host_name(fs_, o_.source), host_name(fs_, scratch)}, listing);
    std::string said = read_text(fs_, listing, true);
    if (!status.succeeded()) {
      out_ << said << std::flush;
      remove_directory_files(scratch);
      throw Failure{"can't split '" + o_.source + "' into its units"};
    }
    std::vector<std::string> files;
    auto found = fs_.search(quern::join_path(scratch, "*"));
    if (found) {
      for (const dos::DirEntry& e : *found) {
        if (e.is_directory) continue;
        std::string fresh = quern::join_path(scratch, e.name), kept = quern::join_path(chop_dir_, e.name);
        auto old_text = dos::read_file(fs_, kept);
        auto new_text = dos::read_file(fs_, fresh);
        if (!old_text || !new_text || *old_text != *new_text) fs_.replace(fresh, kept);
        files.push_back(e.name);
      }
    }
    remove_directory_files(scratch);
    sources_->chopped();
    return files;
  }

  void remove_directory_files(const std::string& directory) {
    if (!fs_.is_directory(directory)) return;
    if (auto found = fs_.search(quern::join_path(directory, "*")))
      for (const dos::DirEntry& e : *found)
        if (!e.is_directory) fs_.remove(quern::join_path(directory, e.name));
    fs_.remove_directory(directory);
  }

  std::vector<std::string> include_options() {
    std::vector<std::string> options;
    for (const std::string& d : search_dirs_)
      if (d != request_dir_ && fs_.is_directory(d.empty() ? "." : d))
        options.push_back("-I" + host_name(fs_, d.empty() ? "." : d));
    if (chop_dir_exists_) options.push_back("-I" + host_name(fs_, chop_dir_));
    return options;
  }

  std::vector<std::string> gcc_arguments(const Job& job, const std::string& object,
                                         const std::vector<std::string>& extra) {
    // -pipe: the assembler reads the compiler's output as it comes instead
    // of from a temporary file written after it; the same object.
    std::vector<std::string> args{"-c", "-pipe"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), o_.gnat_options.begin(), o_.gnat_options.end());
    for (const std::string& i : include_options()) args.push_back(i);
    args.push_back("-o");
    args.push_back(host_name(fs_, object));
    args.push_back(host_name(fs_, quern::join_path(job.directory, job.file)));
    return args;
  }

  // Compiles the job, what gcc says kept in `said`. While it compiles, the
  // stamps of the units already in the library are checked: that reads
  // nothing the compile writes.
  dos::ExitStatus gcc_checking_stamps(const Job& job, const std::string& object, std::string& said) {
    dos::ExitStatus failure;
    std::optional<dos::StartedId> started = runner_.start(gcc_, gcc_arguments(job, object, {}), {}, failure);
    if (!started) return failure;
    check_stamps_before_locking();
    std::optional<dos::FinishedProgram> ended = runner_.wait_any();
    if (!ended) return {};
    said = std::move(ended->output);
    return ended->status;
  }

  std::optional<Compiled> compile_job(const Job& job) {
    Compiled c;
    c.stem = file_stem(job.file);
    std::string object = quern::join_path(object_dir_, c.stem + ".o");
    std::string ali_name = quern::join_path(object_dir_, c.stem + ".ali");
    if (auto old = read_ali(fs_, ali_name))
      if (const AliUnit* spec = old->unit(Part::spec))
        if (const AliSource* s = old->source(spec->source_file)) c.old_spec_stamp = s->stamp;
    std::string said;
    dos::ExitStatus status = gcc_checking_stamps(job, object, said);
    if (!status.started) throw Failure{"couldn't run '" + gcc_ + "'"};
    if (!status.succeeded()) {
      if (!(job.spec_alone && said.find("cannot generate code for file") != std::string::npos)) {
        out_ << said << std::flush;
        return std::nullopt;
      }
      // A spec that needs a body: checked alone in the scratch folder.
      std::string scratch = stored_directory(quern::join_path(object_dir_, kCheckFolder));
      if (!fs_.is_directory(scratch)) fs_.make_directory(scratch);
      std::string check_object = quern::join_path(scratch, c.stem + ".o");
      out_ << std::flush;
      if (!runner_.run(gcc_, gcc_arguments(job, check_object, {"-gnatc"})).succeeded()) return std::nullopt;
      ali_name = quern::join_path(scratch, c.stem + ".ali");
      c.needs_body = true;
    } else {
      out_ << said << std::flush;
    }
    auto ali = read_ali(fs_, ali_name);
    if (!ali) throw Failure{"GNAT left no library information in '" + ali_name + "'"};
    c.ali = std::move(*ali);
    return c;
  }

  // --- Entering the units, with the library held for update.

  int enter(const std::vector<Compiled>& results) {
    library::Store store(fs_, env_, messages_);
    now_ = library::stamp_now(clock_);
    if (!store.open_library(o_.library, {.for_update = true, .links_recursive = true})) {
      if (fs_.exists(library_name())) {
        store.report_unreadable_library(o_.library);
        return 1;
      }
      library::LibraryHeader header = library::fresh_header(now_);
      header.system_code = 0;    // unix: objects are .o, executables have no extension
      header.machine_code = 22;  // anymachine
      header.max_link_name = 255;
      header.max_file_name = 255;
      store.create_library(o_.library, header);
    }
    store_ = &store;
    store.main_header().default_compiler = run_.program_path;
    if (o_.object_dir_given || store.main_header().aux_directory.empty())
      store.main_header().aux_directory = object_dir_;
    for (const Compiled& c : results) enter_compilation(c);
    mark_obsolete_by_stamps();
    store.main_header().updated = now_;
    messages_.clear_error_seen();
    store.write_library(true);
    return messages_.error_seen() ? 1 : 0;
  }

  library::LoadedLibrary& lib() { return *store_->main_library(); }

  library::UnitEntry& library_unit(const std::string& name) {
    library::UnitEntry* u = lib().find_unit(name);
    if (!u) {
      u = lib().new_unit();
      u->unit_name = name;
      u->entered = now_;
      lib().add_unit(u);
    }
    return *u;
  }

  // When the unit last changed: now, but never later than its source's own
  // date, so that a save within the clock's two seconds is still seen.
  library::DateStamp changed_stamp(const std::string& file) {
    library::DateStamp stamp = add_seconds(now_, -2);
    if (auto t = sources_->time_of(file)) stamp = std::max(stamp, library::stamp_from_dos_time(*t));
    return stamp;
  }

  void set_source(std::string& directory, std::string& file, const std::string& gnat_file) {
    auto [d, f] = sources_->origin(gnat_file);
    directory = d;
    file = f;
  }

  static bool is_tasking(const AliUnit& u) {
    for (const AliWith& w : u.withs)
      if (w.unit == "system.tasking" || w.unit.rfind("system.tasking.", 0) == 0) return true;
    return false;
  }

  std::vector<library::Dependency> dependencies(const AliFile& ali, const AliUnit& section,
                                                const std::string& self) {
    std::vector<library::Dependency> result;
    std::set<library::UnitEntry*> seen;
    for (const AliWith& w : section.withs) {
      if (w.kind == WithKind::limited || w.unit == self) continue;
      library::UnitEntry* target = store_->find_unit_anywhere(w.unit);
      if (!target) {
        // Units whose source is not among the project's are GNAT's own.
        if (w.kind == WithKind::implicit || w.source_file.empty() || !sources_->directory_of(w.source_file))
          continue;
        target = &placeholder(w);
      }
      if (!seen.insert(target).second) continue;
      library::Dependency d;
      d.target = target;
      d.dep_class = ali.read_body_of(w.unit) ? 1 : 0;
      result.push_back(d);
    }
    return result;
  }

  // A withed unit not compiled yet: entered obsolete, so that the make tool
  // finds its source and compiles it.
  library::UnitEntry& placeholder(const AliWith& w) {
    library::UnitEntry& u = library_unit(w.unit);
    u.obsolete = true;
    u.unit_kind = library::KIND_PACKAGE;
    set_source(u.source_directory, u.source_file, w.source_file);
    u.host_file_name = u.host_body_file_name = u.internal_link_name = file_stem(w.source_file);
    return u;
  }

  void enter_compilation(const Compiled& c) {
    const AliUnit* spec = c.ali.unit(Part::spec);
    const AliUnit* body = c.ali.unit(Part::body);
    // A library-level instance has both sections in one file: the spec
    // holds it, and its object.
    if (spec && body && spec->source_file == body->source_file) body = nullptr;
    const AliUnit& first = spec ? *spec : *body;
    library::UnitEntry& u = library_unit(first.name);
    entered_.insert(&u);
    bool was_compiled = !u.obsolete || u.changed != library::DateStamp{};
    u.unit_kind = first.is_subprogram() ? library::KIND_SUBPROGRAM : library::KIND_PACKAGE;
    u.generic = first.has_flag("GE");
    u.has_spec_init = !first.has_flag("NE");
    u.uses_tasking = is_tasking(first) || (body && is_tasking(*body));
    u.body_is_spec = !spec;
    u.needs_body = spec && (c.needs_body || body);
    u.can_be_main = c.ali.main_program && u.unit_kind == library::KIND_SUBPROGRAM;
    u.obsolete = false;
    u.host_file_name = u.host_body_file_name = u.internal_link_name = c.stem;
    set_source(u.source_directory, u.source_file, first.source_file);
    const AliSource* own = c.ali.source(first.source_file);
    bool source_changed = !was_compiled || !own || own->stamp != c.old_spec_stamp;
    if (source_changed || !spec) u.changed = changed_stamp(first.source_file);
    u.dependencies = dependencies(c.ali, first, first.name);
    if (!body && spec) {
      u.body.reset();
      return;
    }
    const AliUnit& b = body ? *body : first;
    if (!u.body) {
      u.body = std::make_unique<library::BodyEntry>();
      u.body->entered = now_;
      u.body->unit_library = u.unit_library;
    }
    library::BodyEntry& entry = *u.body;
    entry.obsolete = false;
    set_source(entry.source_directory, entry.source_file, b.source_file);
    entry.changed = changed_stamp(b.source_file);
    entry.dependencies = body ? dependencies(c.ali, *body, first.name) : u.dependencies;
    u.has_body_init = !b.has_flag("NE");
    enter_subunits(c.ali, u);
  }

  // The subunits are the D lines without a part, nested by name.
  void enter_subunits(const AliFile& ali, library::UnitEntry& u) {
    std::map<std::string, library::UnitEntry*> old;
    std::vector<library::UnitEntry*> work{&u};
    while (!work.empty()) {
      library::UnitEntry* w = work.back();
      work.pop_back();
      if (!w->body) continue;
      for (library::UnitEntry* s : w->body->subunits) {
        old[s->unit_name] = s;
        work.push_back(s);
      }
      w->body->subunits.clear();
    }
    std::vector<const AliSource*> subunits;
    for (const AliSource& s : ali.sources)
      if (s.part == Part::none && s.unit.rfind(u.unit_name + ".", 0) == 0) subunits.push_back(&s);
    // Parents before their subunits; GNAT's order among equals.
    auto depth = [](const AliSource* s) { return std::count(s->unit.begin(), s->unit.end(), '.'); };
    std::stable_sort(subunits.begin(), subunits.end(),
                     [&](const AliSource* a, const AliSource* b) { return depth(a) < depth(b); });
    std::map<std::string, library::UnitEntry*> entered{{u.unit_name, &u}};
    for (const AliSource* s : subunits) {
      library::UnitEntry* parent = &u;
      for (size_t dot = s->unit.rfind('.'); dot != std::string::npos && dot > 0; dot = s->unit.rfind('.', dot - 1)) {
        auto p = entered.find(s->unit.substr(0, dot));
        if (p != entered.end()) {
          parent = p->second;
          break;
        }
      }
      library::UnitEntry* sub = old.count(s->unit) ? old[s->unit] : lib().new_unit();
      sub->unit_name = s->unit;
      sub->unit_library = lib().library_index;
      if (sub->entered == library::DateStamp{}) sub->entered = now_;
      sub->unit_kind = subunit_kind(s->file);
      sub->obsolete = false;
      sub->host_file_name = sub->host_body_file_name = sub->internal_link_name = file_stem(s->file);
      set_source(sub->source_directory, sub->source_file, s->file);
      sub->changed = changed_stamp(s->file);
      if (!sub->body) sub->body = std::make_unique<library::BodyEntry>();
      sub->body->unit_library = sub->unit_library;
      if (sub->body->entered == library::DateStamp{}) sub->body->entered = now_;
      sub->body->obsolete = false;
      sub->body->source_directory = sub->source_directory;
      sub->body->source_file = sub->source_file;
      sub->body->changed = sub->changed;
      sub->body->subunits.clear();
      parent->body->subunits.push_back(sub);
      entered[s->unit] = sub;
    }
  }

  int32_t subunit_kind(const std::string& file) {
    auto d = sources_->directory_of(file);
    auto text = d ? dos::read_file(fs_, quern::join_path(*d, file)) : dos::Result<std::string>(dos::DosError::file_not_found);
    BodyKeyword k = text ? read_source_head(*text).keyword : BodyKeyword::none;
    switch (k) {
      case BodyKeyword::subprogram: return library::KIND_SUBPROGRAM;
      case BodyKeyword::package: return library::KIND_PACKAGE;
      case BodyKeyword::task: return library::KIND_TASK_BODY;
      default: return library::KIND_OTHER;
    }
  }

  // The DOS date and time of a D stamp's moment; many units record the
  // same stamps.
  std::optional<dos::DosDateTime> dos_time_of_stamp(const std::string& stamp) {
    auto known = stamp_times_.find(stamp);
    if (known != stamp_times_.end()) return known->second;
    std::optional<dos::DosDateTime> result;
    if (auto seconds = stamp_seconds(stamp)) result = dos::DosDateTime::from(dos::local_time_from_epoch(*seconds));
    stamp_times_[stamp] = result;
    return result;
  }

  // The units whose stamps are checked after a compile: those compiled and
  // not marked yet.
  static bool stamps_may_mark(const library::UnitEntry& u) {
    return !u.obsolete && !u.host_file_name.empty() && !(u.body && u.body->obsolete);
  }

  // A unit whose .ali is checked: by its .ali's name beside the objects;
  // a spec that waits for its body has the .ali of its check alone when
  // there is none beside them.
  struct AliCheck {
    std::string host_file_name;
    bool checked_alone = false;
  };

  // GNAT's own rule: a unit is current when every source its compilation
  // read still has the date recorded for it. The answer for each unit of
  // `units`, whose .ali files lie in `objects`. Each folder is looked up
  // once for all of them, each .ali once; an .ali unchanged since the stamp
  // index recorded it is not opened.
  std::vector<bool> compiled_from_current_sources(const std::string& objects, const std::vector<AliCheck>& units) {
    std::vector<bool> current(units.size(), false);
    std::vector<size_t> beside, alone;
    std::vector<std::string> names, alone_names;
    for (size_t i = 0; i < units.size(); ++i) {
      std::string path = quern::join_path(objects, units[i].host_file_name + ".ali");
      if (current_alis_.contains(path)) {
        current[i] = true;
      } else {
        beside.push_back(i);
        names.push_back(units[i].host_file_name + ".ali");
      }
    }
    if (beside.empty()) return current;
    load_stamp_index(objects);
    std::vector<std::optional<dos::FileIdentity>> found = fs_.identities(objects, names);
    for (size_t k = 0; k < beside.size(); ++k) {
      size_t i = beside[k];
      if (found[k] || !units[i].checked_alone) {
        current[i] = current_by_stamps(objects, names[k], found[k]);
      } else {
        alone.push_back(i);
        alone_names.push_back(names[k]);
      }
    }
    if (alone.empty()) return current;
    std::vector<std::optional<dos::FileIdentity>> found_alone =
        fs_.identities(stored_directory(quern::join_path(objects, kCheckFolder)), alone_names);
    for (size_t k = 0; k < alone.size(); ++k) {
      // An .ali the exact lookup does not see may still be beside the
      // objects by another case, as a DOS name finds it.
      const std::string& name = alone_names[k];
      current[alone[k]] = !found_alone[k] && fs_.exists(quern::join_path(objects, name))
                              ? current_by_stamps(objects, name, std::nullopt)
                              : current_by_stamps(objects, quern::join_path(kCheckFolder, name), found_alone[k]);
    }
    return current;
  }

  // The check of one .ali, `name` under `objects` (the index's name of
  // it), with its identity when the host gave one. A current answer is
  // kept: an .ali is only ever rewritten by a compile of the sources as
  // they are, which leaves it current.
  bool current_by_stamps(const std::string& objects, const std::string& name,
                         const std::optional<dos::FileIdentity>& identity) {
    std::string path = quern::join_path(objects, name);
    const StampIndex::StampIds* ids = identity ? stamp_index_.find(name, *identity) : nullptr;
    StampIndex::StampIds read;
    if (!ids) {
      auto ali = read_ali(fs_, path);
      if (!ali) return false;
      std::vector<StampIndex::Stamp> stamps;
      stamps.reserve(ali->sources.size());
      for (const AliSource& s : ali->sources) stamps.push_back({s.file, s.stamp});
      bool keep = identity && StampIndex::settled(*identity, change_clock_);
      read = stamp_index_.record(name, keep ? identity : std::nullopt, stamps);
      ids = &read;
    }
    for (uint32_t id : *ids)
      if (!stamp_is_current(id)) return false;
    current_alis_.insert(path);
    return true;
  }

  // Whether a recorded stamp still holds: the file is not one of the
  // project's, or its date is the stamp's. Many units record the same
  // stamps; each is looked at once.
  bool stamp_is_current(uint32_t id) {
    if (stamp_verdicts_.size() < stamp_index_.stamp_count()) stamp_verdicts_.resize(stamp_index_.stamp_count());
    std::optional<bool>& verdict = stamp_verdicts_[id];
    if (!verdict) {
      const StampIndex::Stamp& s = stamp_index_.stamp(id);
      bool holds = true;
      if (sources_->directory_of(s.file)) {
        auto t = sources_->time_of(s.file);
        auto recorded = dos_time_of_stamp(s.stamp);
        holds = t && recorded && *recorded == *t;
      }
      verdict = holds;
    }
    return *verdict;
  }

  // The index of the object folder, read once; the change clock is read
  // before any .ali is looked at, so that an identity is recorded only
  // when a later change of the file must give it another.
  void load_stamp_index(const std::string& objects) {
    if (stamp_index_loaded_ && objects == stamp_index_folder_) return;
    stamp_index_loaded_ = true;
    stamp_index_folder_ = objects;
    change_clock_ = fs_.change_clock(objects);
    auto text = dos::read_file(fs_, stamp_index_path());
    stamp_index_.load(text ? std::string_view(*text) : std::string_view());
    stamp_verdicts_.clear();
  }

  // Written whole, when it changed, while gcc runs. It is a cache whose
  // entries each hold only for the .ali identity they name: compiles that
  // replace it at once lose at most each other's new entries (read again
  // by a later compile), and when it cannot be written the old one or none
  // stays, with the same result. What the check under the lock reads
  // (units other compiles entered meanwhile) waits for the next compile's
  // writing, so that neither the lock nor the compile's end waits for it.
  void write_stamp_index() {
    if (!stamp_index_loaded_ || !stamp_index_.changed()) return;
    if (!fs_.has_directory_named(stamp_index_folder_, kStampFolder))
      fs_.make_directory(quern::join_path(stamp_index_folder_, kStampFolder));
    dos::write_file_replacing(fs_, stamp_index_path(), stamp_index_.text(), dos::Durability::cache);
  }

  std::string stamp_index_path() const {
    return quern::join_path(stored_directory(quern::join_path(stamp_index_folder_, kStampFolder)), kStampIndexFile);
  }

  // The .ali files of the units known before the compile are read before
  // the library is locked (with them the source folders), so that the lock
  // is held only for the units other compiles entered meanwhile and for
  // the update itself. Once is enough. The index is written then too.
  void check_stamps_before_locking() {
    compiled_from_current_sources(object_dir_, units_to_check_);
    units_to_check_.clear();
    write_stamp_index();
  }

  void mark_obsolete_by_stamps() {
    const std::string& objects = store_->main_header().aux_directory;
    std::vector<library::UnitEntry*> checked;
    std::vector<AliCheck> units;
    lib().for_each_unit([&](library::UnitEntry* u) {
      if (entered_.count(u) || !stamps_may_mark(*u)) return;
      checked.push_back(u);
      units.push_back({u->host_file_name, u->needs_body && !u->body});
    });
    std::vector<bool> current = compiled_from_current_sources(objects, units);
    for (size_t i = 0; i < checked.size(); ++i) {
      if (current[i]) continue;
      if (checked[i]->body)
        checked[i]->body->obsolete = true;
      else
        checked[i]->obsolete = true;
    }
  }

  const Options& o_;
  const AdapterRun& run_;
  dos::FileSystem& fs_;
  const dos::Environment& env_;
  dos::Clock& clock_;
  dos::ProcessRunner& runner_;
  std::ostream& out_;
  library::Messages messages_;
  std::string gcc_;
  std::string object_dir_;
  std::string chop_dir_;
  bool chop_dir_exists_ = false;
  std::string request_dir_;
  std::vector<std::string> library_dirs_;
  std::vector<std::string> search_dirs_;
  std::unique_ptr<Sources> sources_;
  library::Store* store_ = nullptr;
  library::DateStamp now_;
  std::set<library::UnitEntry*> entered_;
  std::map<std::string, std::optional<dos::DosDateTime>> stamp_times_;
  std::vector<AliCheck> units_to_check_;
  std::set<std::string> current_alis_;
  StampIndex stamp_index_;
  bool stamp_index_loaded_ = false;
  std::string stamp_index_folder_;
  std::optional<int64_t> change_clock_;
  std::vector<std::optional<bool>> stamp_verdicts_;
};

}  // namespace

int run_compiler(const AdapterRun& run, dos::FileSystem& fs, const dos::Environment& env, dos::Clock& clock,
                 dos::ProcessRunner& runner, std::ostream& out) {
  Options options = scan(run.arguments);
  int code = 1;
  try {
    if (!options.answer_file.empty()) {
      code = standins::write_zon_answer(fs, options.answer_file, run.program_directory) ? 0 : 1;
    } else if (options.source.empty()) {
      out << "ada: usage: ada [-L library] [-D objdir] [-I dir] [GNAT options] source\n";
    } else {
      code = Adapter(options, run, fs, env, clock, runner, out).compile();
    }
  } catch (const Failure& failure) {
    if (!failure.message.empty()) out << "ada: " << options.source << ": " << failure.message << "\n";
    code = 1;
  } catch (const library::StoreFatal& fatal) {
    code = fatal.exit_code;
  }
  out << std::flush;
  return code;
}

}  // namespace gnat
