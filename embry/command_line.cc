/*
 * Turns the arguments into a Command in two steps: the scan gathers options up to the first plain
 * argument, takes that as the unit and the rest as items, and then the rules are checked on the
 * whole. Checking last lets a rule weigh options against the unit and items that follow them.
 */
#include "embry/command_line.h"

#include "library/model.h"

namespace embry {

namespace {

// Flags rather than counts, so -bb is one position while -ab is two and is refused.
struct Letters {
  bool before = false, after = false, end = false, variant = false, remove = false;
  int positions() const { return int(before) + int(after) + int(end); }
};

// The first rule the command breaks, or "".
std::string broken_rule(const Letters& letters, const Command& command, bool has_unit) {
  // The order decides which message a command with several faults gets: -ab without a unit reports
  // the missing unit.
  if (!has_unit) return "missing library unit";
  if (letters.positions() > 1) return "may only specify one of -a -b or -e";
  if (letters.remove && letters.positions() > 0) return "may not specify -a -b or -e with -r";
  if (letters.remove && letters.variant) return "may not specify -c or -d with -r";
  if (letters.end && command.unit_name != kAllUnits) return "may only specify -e with \"all\"";
  if (letters.remove && !command.items.empty()) return "may not specify arguments with -r";
  if (!letters.remove && command.items.empty()) return "must specify arguments";
  // A stored string holds at most 255 characters; a longer item would be
  // stored cut, naming another file than the one typed.
  for (const std::string& item : command.items)
    if (item.size() > library::kMaxStringLength) return "item longer than 255 characters \"" + item + "\"";
  return "";
}

}  // namespace

ScanResult scan_command_line(const std::vector<std::string>& args) {
  ScanResult result;
  Command& command = result.command;
  Letters letters;
  const size_t count = args.size();
  size_t i = 0;
  for (; i < count; ++i) {
    const std::string& arg = args[i];
    if (arg == "-") continue;
    if (arg.size() < 2 || arg[0] != '-') break;
    for (size_t letter = 1; letter < arg.size(); ++letter) {
      switch (arg[letter]) {
        case 'b': letters.before = true; break;
        case 'a': letters.after = true; break;
        case 'e': letters.end = true; break;
        case 'd': letters.variant = true; break;
        case 'r': letters.remove = true; break;
        case 'c':
          result.fatal = "-c flag unimplemented";
          return result;
        case 'L':
          if (i + 1 < count) {
            // arg still refers to the option group, so its remaining letters are read after the
            // value is taken: -La x.lib sets both the library and the position.
            command.current_library = args[++i];
          } else {
            result.reports.push_back("Missing library file argument");
          }
          break;
        default:  // unknown letters are ignored
          break;
      }
    }
  }
  const bool has_unit = i < count;
  if (has_unit) {
    command.unit_name = library::lowercase_name(args[i]);
    command.items.assign(args.begin() + i + 1, args.end());
  }
  command.remove = letters.remove;
  // With both -a and -e this picks after, but broken_rule then refuses the command, so position
  // counts only when fatal is empty.
  command.position = letters.after ? Position::after : letters.end ? Position::end : Position::before;
  result.fatal = broken_rule(letters, command, has_unit);
  return result;
}

}  // namespace embry
