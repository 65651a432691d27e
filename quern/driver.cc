#include "quern/driver.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "dos/files.h"
#include "quern/build_order.h"
#include "quern/command_line.h"
#include "quern/commands.h"
#include "quern/compile_plan.h"
#include "quern/decisions.h"
#include "quern/file_dates.h"
#include "quern/messages.h"
#include "quern/option_tables.h"
#include "quern/settings.h"
#include "quern/tools.h"

namespace quern {

namespace {

class Driver {
 public:
  explicit Driver(Host& host)
      : host_(host),
        messages_(host.out),
        commands_(settings_, tables_, host.fs, host.runner, messages_),
        tools_(
            host.fs, host.env, messages_,
            [this](const std::string& program, const std::vector<std::string>& arguments) {
              bool ok = commands_.execute(program, arguments, false);
              dates_.refresh();
              return ok;
            },
            [this](const std::string& name) { return dates_.exists(name); }),
        dates_(host.fs, host.keep_file_dates) {}

  int run(const std::vector<std::string>& arguments) {
    try {
      get_options(arguments, host_.fs, settings_, tables_, messages_, host_.in);
      if (host_.terminal && !settings_.silent) {
        commands_expected_ = 0;
        commands_.set_progress([this] { return progress_text(); });
      }
      // The current directory is read once: it answers the questions of
      // the start-up and gives the file dates of the first pass.
      dates_.read_directory("");
      if (!settings_.makefile_name.empty())
        read_makefile(host_.fs, settings_.makefile_name, tables_, messages_);
      else if (dates_.exists(kDefaultMakefileName))
        read_makefile(host_.fs, kDefaultMakefileName, tables_, messages_);
      make();
      return finish(kExitFinished);
    } catch (const QuernExit& exit) {
      return finish(exit.code);
    }
  }

 private:
  int finish(int code) {
    commands_.clean_up(code);
    host_.out.flush();
    return code;
  }

  [[noreturn]] void exit_with(int code) { throw QuernExit{code}; }

  // "[k/n] ": the count of commands shown, of those the make expects.
  std::string progress_text() {
    ++commands_shown_;
    commands_expected_ = std::max(commands_expected_, commands_shown_);
    return "[" + std::to_string(commands_shown_) + "/" + std::to_string(commands_expected_) + "]";
  }

  // What the progress count expects from here on: the compiles of the
  // plan and the link.
  void expect_commands(size_t compiles) {
    bool link = !settings_.no_link && !settings_.binder_path.empty();
    commands_expected_ = commands_shown_ + int(compiles) + (link ? 1 : 0);
  }

  void up_to_date_line(const std::string& name) { messages_.line("'" + name + "' is up-to-date"); }

  std::unique_ptr<MakeView> load(bool with_links) {
    return host_.library.load(settings_.library_file(), with_links);
  }

  std::unique_ptr<MakeView> load_or_fail() {
    auto view = load(true);
    if (!view) fail(messages_, unreadable_library());
    return view;
  }

  // Loads the library again into the view of the pass before.
  ViewChanges reload_or_fail(std::unique_ptr<MakeView>& view) {
    ViewChanges changes = host_.library.reload(settings_.library_file(), view);
    if (!view) fail(messages_, unreadable_library());
    return changes;
  }

  std::string unreadable_library() const { return "can't read program library " + quoted(settings_.library_file()); }

  void make() {
    const std::vector<std::string>& names = settings_.make_list;
    if (names.empty()) {
      make_main_program();
      return;
    }
    bool tools_ready = false;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      if (name.empty()) continue;
      if (name.find('.') != std::string::npos) {
        if (!tools_ready) {
          auto view = load(false);
          tools_.derive_tools(settings_, view ? view->default_compiler : std::string());
          tools_ready = true;
        }
        compile_named_file(name);
        if (i + 1 == names.size()) {
          make_main_program();
          return;
        }
      } else if (name != "null") {
        make_unit(name, nullptr);
        tools_ready = false;
      }
    }
  }

  void compile_named_file(const std::string& name) {
    if (settings_.one_step) {
      auto first = std::find(settings_.arg_list.begin(), settings_.arg_list.end(), name);
      if (first != settings_.arg_list.end()) settings_.arg_list.erase(first);
    }
    bool compiled = commands_.compile_file("", name);
    dates_.refresh();
    if (!compiled) fail(messages_, "can't compile " + quoted(name));
    if (settings_.one_step) exit_with(kExitStepWritten);
  }

  void make_main_program() {
    auto view = load_or_fail();
    const Unit* main = choose_main(*view);
    if (!main || main->unit_name.empty())
      fail(messages_, "nothing in the library qualifies as a main subprogram");
    std::string name = main->unit_name;
    make_unit(name, std::move(view));
  }

  // Compiles what the unit's program needs, one unit per pass with the
  // library reloaded after each, then links it. With several compiles at
  // once, they run first, for as long as the library shows something to
  // start; then the passes go one compile at a time, and the first of them
  // finds nothing left unless a compile entered something no plan could
  // know. A source is compiled once in a make, however its compiles ran.
  void make_unit(const std::string& name, std::unique_ptr<MakeView> view) {
    bool first_pass = true;
    bool parallel = settings_.jobs > 1 && !settings_.one_step;
    bool keep = host_.keep_pass_results;
    std::set<std::string> compiled_sources;
    // Kept from pass to pass while the graph stays the same.
    std::unique_ptr<BuildOrder> order;
    std::optional<WalkMemo> memo;
    bool reload = false;
    for (;;) {
      ViewChanges changes;
      if (!view) view = load_or_fail();
      else if (reload) changes = reload_or_fail(view);
      reload = false;
      FileDates::Changes files = dates_.take_changes();
      if (first_pass) tools_.derive_tools(settings_, view->default_compiler);
      first_pass = false;
      if (parallel) {
        parallel = false;
        compiled_sources = compile_in_parallel(name, std::exchange(view, nullptr));
        continue;
      }
      if (order && keep && !changes.everything && !changes.graph) {
        order->report_again();
      } else {
        memo.reset();
        order = std::make_unique<BuildOrder>(messages_);
        if (!order->build(view->find_unit_anywhere(name), view->unit_count())) fail(messages_, not_in_library(name));
      }
      Decisions decisions(*view, dates_, messages_);
      if (files.everything) memo.reset();
      if (memo) memo->take_in(changes, files);
      else if (keep) memo.emplace(decisions, order->order(), *view, dates_);
      if (commands_expected_ >= 0)
        expect_commands(CompilePlan(decisions, order->order(), CompilePlan::Foresee::obsolete_too).size());
      CompileSource compile = [&](const std::string& directory, const std::string& file) {
        // A source still out of date after its compilation would be
        // compiled again on every pass.
        std::string path = directory + '\0' + file;
        if (!compiled_sources.insert(path).second) {
          messages_.report(quoted(file) + " is still out of date after compiling it");
          return false;
        }
        bool ok = commands_.compile_file(directory, file);
        dates_.refresh();
        return ok;
      };
      bool compiled = memo ? decisions.compile_next(*memo, compile) : decisions.compile_next(order->order(), compile);
      if (compiled) {
        if (settings_.one_step) exit_with(kExitStepWritten);
        // The compiler has changed the library.
        if (keep) reload = true;
        else view.reset();
        continue;
      }
      if (!settings_.no_link)
        link_step(name, *view, *order, decisions);
      else if (commands_.compile_count() == 0)
        up_to_date_line(name);
      return;
    }
  }

  static std::string not_in_library(const std::string& name) { return "can't find " + quoted(name) + " in library"; }

  struct RunningCompile {
    Commands::StartedCompile started;
    std::string failure_message;
    bool started_unread = false;  // after others ended, the library not read again
  };

  // Up to `jobs` compiles at once, each started as soon as what it depends
  // on is compiled. When compiles end, the free slots take first the
  // compiles the last plan found ready and could not start yet; once none
  // is left the library is read again and the plan made anew, so that what
  // the compiles entered (units they with) or made out of date starts then,
  // as a make that discovers its closure as it goes. What a new plan finds
  // is ready later than what the last one had waiting, so it would start
  // after them anyway: the library is not read for them. A source
  // starts once here: one still out of date after its compile, with what
  // depends on it, is left to the passes after. The compilers share the
  // library: the library store locks it for each of them while it reads
  // or updates it (waiting as KXLOCK says when that is set). A command's
  // output is shown whole when it ends, in the order they end. After a
  // failure nothing new starts; those running end and are shown, then the
  // run ends as the one-by-one make does. The sources compiled.
  std::set<std::string> compile_in_parallel(const std::string& name, std::unique_ptr<MakeView> view) {
    std::unordered_map<dos::StartedId, RunningCompile> running;
    std::set<std::string> started_sources;
    std::optional<std::string> failure;
    waiting_.clear();
    for (bool first = true;; first = false) {
      if (!failure) failure = start_waiting(started_sources, running, !first);
      if (!failure && waiting_.empty() && running.size() < size_t(settings_.jobs)) {
        // After the first plan compiles have ended: what they changed is
        // taken into the view kept from the plan before.
        if (!first) host_.library.reload(settings_.library_file(), view);
        failure = view ? plan_and_start(name, *view, started_sources, running) : unreadable_library();
      }
      if (running.empty()) break;
      std::optional<dos::FinishedProgram> ended = host_.runner.wait_any();
      if (!ended) break;
      // The compiles that ended meanwhile are taken in with it, each shown
      // in turn, so that one reading of the library and one plan serve
      // them all: when compiles end faster than the library can be read
      // again, a reading per compile would leave slots empty.
      for (; ended; ended = host_.runner.any_ended()) {
        auto found = running.find(ended->id);
        if (found == running.end()) continue;
        if (!commands_.show_ended_compile(found->second.started, &*ended) && !failure)
          failure = failure_of(found->second, view);
        running.erase(found);
      }
      dates_.refresh();
    }
    host_.out.flush();
    if (failure) fail(messages_, *failure);
    return started_sources;
  }

  // What ends the run after a failed compile. One started without the
  // library read after the ends before it may have failed on what those
  // compiles did to the library: when it cannot be read, the run ends as
  // it would have ended had the library been read before that start.
  std::string failure_of(const RunningCompile& compile, std::unique_ptr<MakeView>& view) {
    if (compile.started_unread) {
      host_.library.reload(settings_.library_file(), view);
      if (!view) return unreadable_library();
    }
    return compile.failure_message;
  }

  // Plans from the library as it is now and starts what is ready; the
  // failure that ends the run, once those running have ended.
  std::optional<std::string> plan_and_start(const std::string& name, const MakeView& view,
                                            std::set<std::string>& started_sources,
                                            std::unordered_map<dos::StartedId, RunningCompile>& running) {
    BuildOrder order(messages_);
    if (!order.build(view.find_unit_anywhere(name), view.unit_count())) return not_in_library(name);
    Decisions decisions(view, dates_, messages_);
    CompilePlan plan(decisions, order.order(), CompilePlan::Foresee::out_of_date_now, started_sources);
    if (commands_expected_ >= 0) expect_commands(plan.size());
    return start_ready(plan, started_sources, running);
  }

  // Starts the ready compiles of the plan, in the walk's order, while there
  // are free slots; the others wait for slots in that order (no plan is made
  // while any waits, so none of them was ready in a plan before). The
  // failure message of one that could not start.
  std::optional<std::string> start_ready(CompilePlan& plan, std::set<std::string>& started_sources,
                                         std::unordered_map<dos::StartedId, RunningCompile>& running) {
    waiting_.clear();
    while (std::optional<size_t> next = plan.take_ready()) {
      const Decisions::Part& part = plan.part(*next);
      waiting_.push_back({part.directory, part.file, Decisions::failure_message(part)});
    }
    return start_waiting(started_sources, running, false);
  }

  // Starts the waiting compiles, first first, while there are free slots;
  // `unread`: compiles have ended since the library was last read.
  std::optional<std::string> start_waiting(std::set<std::string>& started_sources,
                                           std::unordered_map<dos::StartedId, RunningCompile>& running,
                                           bool unread) {
    size_t started = 0;
    for (; started < waiting_.size() && running.size() < size_t(settings_.jobs); ++started) {
      const WaitingCompile& next = waiting_[started];
      started_sources.insert(next.directory + '\0' + next.file);
      RunningCompile compile{commands_.start_compile(next.directory, next.file), next.failure_message, unread};
      if (!compile.started.id) {
        commands_.show_ended_compile(compile.started, nullptr);
        waiting_.clear();
        return compile.failure_message;
      }
      dos::StartedId id = *compile.started.id;
      running.emplace(id, std::move(compile));
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + long(started));
    return std::nullopt;
  }

  void link_step(const std::string& name, const MakeView& view, const BuildOrder& order,
                 Decisions& decisions) {
    if (settings_.binder_path.empty()) return;
    const Unit* unit = view.find_unit_anywhere(name);
    if (!unit || !unit->can_be_main) {
      if (commands_.compile_count() == 0) up_to_date_line(name);
      return;
    }
    bool check = commands_.compile_count() == 0;
    if (!check && body_missing_seen_) {
      body_missing_seen_ = false;
      exit_with(kExitError);
    }
    std::vector<std::string> arguments = tables_.options(Table::link, name);
    if (check && decisions.link_up_to_date(unit, arguments, order.order(), body_missing_seen_)) {
      up_to_date_line(name);
      return;
    }
    commands_.link_program(name, arguments);
    if (settings_.one_step) exit_with(kExitStepWritten);
  }

  Host& host_;
  Messages messages_;
  Settings settings_;
  OptionTables tables_;
  Commands commands_;
  ToolLocator tools_;
  bool body_missing_seen_ = false;
  FileDates dates_;
  int commands_shown_ = 0;
  int commands_expected_ = -1;  // -1: no progress count
  // The compiles the last plan found ready that wait for a slot, in the
  // order they start.
  struct WaitingCompile {
    std::string directory;
    std::string file;
    std::string failure_message;
  };
  std::vector<WaitingCompile> waiting_;
};

}  // namespace

int run_quern(const std::vector<std::string>& arguments, Host& host) {
  return Driver(host).run(arguments);
}

}  // namespace quern
