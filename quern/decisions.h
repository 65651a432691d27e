// The up-to-date tests: which unit of the build order to compile next,
// whether the main program must be linked, and which unit is the main
// subprogram when none is named.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "quern/build_order.h"
#include "quern/file_dates.h"
#include "quern/make_view.h"
#include "quern/messages.h"

namespace dos {
class FileSystem;
}

namespace quern {

// Compiles a source file given as directory and file; false on failure.
using CompileSource = std::function<bool(const std::string& directory, const std::string& file)>;

class WalkMemo;

class Decisions {
 public:
  // `dates` are the file dates of this pass.
  Decisions(const MakeView& view, FileDates& dates, Messages& messages)
      : view_(view), dates_(dates), messages_(messages) {}

  // Walks the order and compiles the first unit that needs it; true when a
  // unit was compiled. Ends the run on a failed compile, an obsolete unit of
  // a linked library or a missing body.
  bool compile_next(const std::vector<const Sym*>& order, const CompileSource& compile);
  // The same, walking only the parts that may have changed since the walk
  // of the pass before and those after where it stopped.
  bool compile_next(WalkMemo& memo, const CompileSource& compile);

  // What the walk can compile: a library unit's specification or body, or
  // a subunit below a body.
  enum class PartKind { spec, body, subunit };
  struct Part {
    const Unit* unit;
    PartKind kind;
    const Unit* parent;  // of a subunit: the unit whose body lists it; else the unit
    std::string directory;
    std::string file;
  };
  // Returns false to end the walk.
  using PartVisitor = std::function<bool(const Part& part, bool needs_compile)>;
  // Visits every part in the walk's order (a body's subunits after it,
  // each before its own), with whether it needs a compile now, up to the
  // part at which the walk would end the run (that one is not visited and
  // nothing is reported).
  void each_part(const std::vector<const Sym*>& order, const PartVisitor& visit);
  // "can't compile unit '%s'" or, for a body, "can't compile body of unit '%s'".
  static std::string failure_message(const Part& part);

  // Whether the executable of `main` is newer than everything it is built
  // from. Sets `body_missing_seen` when a unit's body must be compiled.
  bool link_up_to_date(const Unit* main, const std::vector<std::string>& link_arguments,
                       const std::vector<const Sym*>& order, bool& body_missing_seen);

 private:
  friend class WalkMemo;
  enum class Need { fine, must };
  struct WalkEnded {};
  // One place of the walk: a part that may need compiling, or a unit
  // whose body is missing, or a subunit misplaced in the order.
  enum class StepKind { spec, body, subunit, body_missing, misplaced_subunit };
  struct Step {
    const Unit* unit;
    StepKind kind;
    const Unit* parent;
  };
  std::vector<Step> steps_of(const std::vector<const Sym*>& order) const;
  void add_subunit_steps(const std::vector<const Unit*>& subunits, const Unit* parent, std::vector<Step>& steps) const;
  // Visits the step's part; false to end the walk.
  bool take_step(const Step& step, const PartVisitor& visit);
  static std::string source_of(const Step& step);
  static Part part_of(const Step& step);
  Need check_dependencies(const Stamp& stamp, const std::vector<Dependency>& dependencies);
  bool source_newer(const std::string& directory, const std::string& file, const Stamp& stamp);
  // Ends the run with the message, or, while planning, the walk.
  [[noreturn]] void end_walk(const std::string& message);
  bool visit_parts(const std::vector<const Sym*>& order, const PartVisitor& visit);
  bool objects_older(dos::DosDateTime exe_time, const Unit* unit, const std::string& object_extension,
                     bool& body_missing_seen);
  bool augment_newer(const std::vector<std::string>& augments, dos::DosDateTime exe_time);
  std::optional<dos::DosDateTime> file_time(const std::string& name);

  const MakeView& view_;
  FileDates& dates_;
  Messages& messages_;
  bool fatal_ends_run_ = true;
};

// What the walk of one order found, kept for the next pass: every part
// before `fine_until` needed no compile then; a pass walks again only
// those whose unit or source file changed since, then goes on from there.
// Made anew when the order is.
class WalkMemo {
 public:
  WalkMemo(Decisions& decisions, const std::vector<const Sym*>& order, const MakeView& view, FileDates& dates);
  // Takes in what changed since the last walk: units of the reload and
  // file names. A new view or lost file changes need a new memo.
  void take_in(const ViewChanges& changes, const FileDates::Changes& files);

 private:
  friend class Decisions;
  void key_step(size_t step);
  void check_again(const std::vector<size_t>& steps);

  FileDates& dates_;
  std::vector<Decisions::Step> steps_;
  bool usable_ = true;      // only units of the main library
  size_t fine_until_ = 0;
  std::set<size_t> to_check_;
  std::vector<std::string> keys_;  // of each step's source file
  std::vector<size_t> always_check_;  // steps whose source is not followed
  std::unordered_map<const Unit*, std::vector<size_t>> by_unit_;
  std::unordered_map<std::string, std::vector<size_t>> by_source_;
};

// The candidate for main subprogram whose body changed last, or null.
const Unit* choose_main(const MakeView& view);

struct TargetExtensions {
  std::string executable;
  std::string object;
};
TargetExtensions target_extensions(int system_code, Messages& messages);

// The executable the binder writes for the stem under these arguments.
std::string executable_name(const std::string& stem, const std::vector<std::string>& arguments,
                            const std::string& executable_extension);

inline constexpr const char* kBinderOptionLetters = "Ac:DdFfGgIikL:M:mNnOo:PpqrSs:uV:vWxZ";

}  // namespace quern
