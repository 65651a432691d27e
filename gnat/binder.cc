/*
 * Builds an executable from a main program already in the library. It walks the dependencies from
 * the main unit, then runs gnatbind and gnatlink in the object directory. The walk both reports
 * units that stop the build and collects the link items and foreign object directories, so it must
 * come before the argument lists are made. Failures thrown on the way are printed in run_binder,
 * which turns them into exit code 1.
 */
#include "gnat/binder.h"

#include <ostream>
#include <set>

#include "dos/environment.h"
#include "dos/files.h"
#include "dos/process.h"
#include "gnat/installation.h"
#include "library/store.h"
#include "library/messages.h"
#include "quern/paths.h"

namespace gnat {

namespace {

struct Failure {
  std::string message;
};

struct Options {
  std::string library;
  std::string output;
  std::string unit;
  std::vector<std::string> link_options;  // for gnatlink
};

// The first plain word becomes the unit. Unknown options are kept in order for gnatlink.
Options scan(const std::vector<std::string>& arguments) {
  Options o;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    bool has_next = i + 1 < arguments.size();
    bool takes_word = false;
    if (a == "-L" && has_next) {
      o.library = arguments[++i];
    } else if (a == "-o" && has_next) {
      o.output = arguments[++i];
    } else if (is_kit_option(a, takes_word)) {
      // The option's word is skipped with it, or it would be taken for the unit's name.
      if (takes_word && has_next) ++i;
    } else if (a.size() > 1 && a[0] == '-') {
      o.link_options.push_back(a);
    } else if (o.unit.empty()) {
      o.unit = a;
    }
  }
  return o;
}

class Binder {
 public:
  Binder(const Options& o, dos::FileSystem& fs, const dos::Environment& env, dos::ProcessRunner& runner,
         std::ostream& out)
      : o_(o),
        fs_(fs),
        env_(env),
        runner_(runner),
        out_(out),
        messages_("drem", out),
        store_(fs, env, messages_) {}

  int bind() {
    if (!store_.open_library(o_.library, {.links_recursive = true})) {
      store_.report_unreadable_library(o_.library);
      return 1;
    }
    const library::UnitEntry* main = store_.find_unit_anywhere(library::lowercase_name(o_.unit));
    if (!main || !main->can_be_main || !main->body)
      throw Failure{"'" + o_.unit + "' is not a main program of the library"};
    // The walk goes on past a bad unit, so one run names all that it reaches.
    if (!check_closure(*main)) return 1;
    auto gnatbind = find_gnat_program(fs_, env_, "gnatbind");
    auto gnatlink = find_gnat_program(fs_, env_, "gnatlink");
    if (!gnatbind || !gnatlink) throw Failure{"GNAT's gnatbind or gnatlink was not found along PATH"};

    // Must be set before absolute() is used and before the directory changes, since relative names
    // are completed with it.
    cwd_ = fs_.current_directory();
    std::vector<std::string> search;
    for (const std::string& dir : other_object_dirs_) search.push_back("-aO" + absolute(dir));
    // With -x gnatbind checks the objects' consistency without looking at the sources.
    std::vector<std::string> bind_args{"-x"};
    bind_args.insert(bind_args.end(), search.begin(), search.end());
    std::string ali = main->host_file_name + ".ali";
    bind_args.push_back(ali);

    // Without -o the executable is named after the main unit's file. Being made absolute, it lands
    // where the command was started, not among the objects.
    std::string executable = o_.output.empty() ? main->host_file_name : o_.output;
    std::vector<std::string> link_args{ali, "-o", absolute(executable)};
    // One pass per kind groups the items; within a kind they keep the order in which the walk
    // found them.
    for (uint8_t kind : {library::AUGMENT_BEFORE, library::AUGMENT_AFTER, library::AUGMENT_END})
      for (const library::AugmentItem* item : items_)
        if (item->augment_kind == kind) link_args.push_back(link_item(item->augment_text));
    // Items of any other kind still reach the linker, after the three groups and before the
    // command line's options.
    for (const library::AugmentItem* item : items_)
      if (item->augment_kind != library::AUGMENT_BEFORE && item->augment_kind != library::AUGMENT_AFTER &&
          item->augment_kind != library::AUGMENT_END)
        link_args.push_back(link_item(item->augment_text));
    link_args.insert(link_args.end(), o_.link_options.begin(), o_.link_options.end());

    // gnatbind and gnatlink work in the object directory, where the .ali
    // files and the binder's own files are.
    const std::string& objects = store_.main_header().aux_directory;
    if (!objects.empty() && fs_.change_directory(objects) != dos::DosError::none)
      throw Failure{"can't enter the object directory '" + objects + "'"};
    // Our own messages must be out before the child programs write theirs.
    out_ << std::flush;
    bool bound = runner_.run(*gnatbind, bind_args).succeeded();
    // gnatlink needs what gnatbind generates, so it runs only after a successful bind.
    bool linked = bound && runner_.run(*gnatlink, link_args).succeeded();
    // Goes back before either failure is thrown, so the caller's directory is restored in both
    // cases.
    if (!objects.empty()) fs_.change_directory(cwd_);
    if (!bound) throw Failure{"gnatbind failed for '" + o_.unit + "'"};
    if (!linked) throw Failure{"gnatlink failed for '" + o_.unit + "'"};
    return 0;
  }

 private:
  // The units the program is built from; every one must be compiled and
  // have its body.
  bool check_closure(const library::UnitEntry& main) {
    // Units can be reached by several paths, and bodies can depend on each other in a circle; the
    // set makes each count once and the loop end.
    std::set<const library::UnitEntry*> seen;
    std::vector<const library::UnitEntry*> work{&main};
    bool fine = true;
    // The library's own items go in first, so they precede the units' items of the same kind.
    for (const library::AugmentItem& item : store_.main_header().link_augments) items_.push_back(&item);
    while (!work.empty()) {
      const library::UnitEntry* u = work.back();
      work.pop_back();
      if (!u || !seen.insert(u).second) continue;
      for (const library::AugmentItem& item : u->object_augments) items_.push_back(&item);
      // Index 0 is the main library, whose object directory is the one gnatbind runs in; only
      // others need a search option.
      if (u->unit_library != 0) note_other_library(*u);
      if (u->obsolete || (u->body && u->body->obsolete)) {
        out_ << "drem: unit '" << u->unit_name << "' is obsolete\n";
        fine = false;
      } else if (u->needs_body && !u->body) {
        out_ << "drem: the body of '" << u->unit_name << "' is missing\n";
        fine = false;
      }
      // The work list is a stack: what is pushed last is visited first, which also settles the
      // order of the units' link items.
      for (const library::Dependency& d : u->dependencies) work.push_back(d.target);
      if (!u->body) continue;
      for (const library::Dependency& d : u->body->dependencies) work.push_back(d.target);
      for (const library::UnitEntry* s : u->body->subunits) work.push_back(s);
    }
    return fine;
  }

  void note_other_library(const library::UnitEntry& u) {
    library::LoadedLibrary* lib = store_.library_by_index(u.unit_library);
    if (!lib) return;
    // The other library's object directory is taken relative to the folder of its library file.
    std::string dir = quern::join_path(stored_directory(library::directory_part(lib->library_file_name)),
                                       lib->aux_directory);
    if (dir.empty()) dir = ".";
    // A linear search keeps the directories in the order found, each once, and so the order of the
    // -aO options.
    for (const std::string& known : other_object_dirs_)
      if (known == dir) return;
    other_object_dirs_.push_back(dir);
  }

  // With "/work" as the starting directory, the host names "p" and "./p" both give "/work/p",
  // while "/x/p" stays as it is.
  std::string absolute(const std::string& dos_name) {
    std::string host = host_name(fs_, dos_name);
    if (!host.empty() && host[0] == '/') return host;
    if (host.rfind("./", 0) == 0) host = host.substr(2);
    return cwd_ + "/" + host;
  }

  // An option such as "-lm" passes unchanged; a file name is made absolute because gnatlink runs
  // in another directory.
  std::string link_item(const std::string& text) {
    if (text.empty() || text[0] == '-') return text;
    return absolute(text);
  }

  const Options& o_;
  dos::FileSystem& fs_;
  const dos::Environment& env_;
  dos::ProcessRunner& runner_;
  std::ostream& out_;
  library::Messages messages_;
  // Declared after messages_, which its constructor takes: members are built in the order of
  // declaration.
  library::Store store_;
  std::string cwd_;
  std::vector<std::string> other_object_dirs_;
  // These point into entries the store holds, so those lists must not change before the link
  // arguments are built.
  std::vector<const library::AugmentItem*> items_;
};

}  // namespace

int run_binder(const std::vector<std::string>& arguments, dos::FileSystem& fs, const dos::Environment& env,
               dos::ProcessRunner& runner, std::ostream& out) {
  Options options = scan(arguments);
  // Stays 1 when only the usage line is printed.
  int code = 1;
  try {
    if (options.unit.empty())
      out << "drem: usage: drem [-L library] [-o name] [options] unit\n";
    else
      code = Binder(options, fs, env, runner, out).bind();
  } catch (const Failure& failure) {
    out << "drem: " << failure.message << "\n";
    code = 1;
  } catch (const library::StoreFatal& fatal) {
    code = fatal.exit_code;
  }
  out << std::flush;
  return code;
}

}  // namespace gnat
