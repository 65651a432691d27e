// The up-to-date tests: which unit of the build order to compile next,
// whether the main program must be linked, and which unit is the main
// subprogram when none is named.
#pragma once

#include <functional>
#include <optional>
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

class Decisions {
 public:
  // `dates` are the file dates of this pass.
  Decisions(const MakeView& view, FileDates& dates, Messages& messages)
      : view_(view), dates_(dates), messages_(messages) {}

  // Walks the order and compiles the first unit that needs it; true when a
  // unit was compiled. Ends the run on a failed compile, an obsolete unit of
  // a linked library or a missing body.
  bool compile_next(const std::vector<const Sym*>& order, const CompileSource& compile);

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
  enum class Need { fine, must };
  struct WalkEnded {};
  Need check_dependencies(const Stamp& stamp, const std::vector<Dependency>& dependencies);
  bool source_newer(const std::string& directory, const std::string& file, const Stamp& stamp);
  // Ends the run with the message, or, while planning, the walk.
  [[noreturn]] void end_walk(const std::string& message);
  bool visit_parts(const std::vector<const Sym*>& order, const PartVisitor& visit);
  bool visit_subunits(const std::vector<const Unit*>& subunits, const Unit* parent, const PartVisitor& visit);
  bool objects_older(dos::DosDateTime exe_time, const Unit* unit, const std::string& object_extension,
                     bool& body_missing_seen);
  bool augment_newer(const std::vector<std::string>& augments, dos::DosDateTime exe_time);
  std::optional<dos::DosDateTime> file_time(const std::string& name);

  const MakeView& view_;
  FileDates& dates_;
  Messages& messages_;
  bool fatal_ends_run_ = true;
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

inline constexpr const char* binder_option_letters = "Ac:DdFfGgIikL:M:mNnOo:PpqrSs:uV:vWxZ";

}  // namespace quern
