#include "embry/augmenter.h"

#include "embry/command_line.h"
#include "library/messages.h"
#include "library/store.h"

namespace embry {

namespace {

using library::AugmentItem;

// Ends the run with exit code 1 after its message.
struct Stop {};

std::vector<AugmentItem>& items_to_change(library::Store& store, const Command& command) {
  if (command.unit_name == kAllUnits) return store.main_header().link_augments;
  library::UnitEntry* unit = store.find_unit(*store.main_library(), command.unit_name);
  if (unit == nullptr) {
    store.messages().report("library unit \"%s\" not found", command.unit_name);
    throw Stop{};
  }
  return unit->object_augments;
}

void augment(library::Store& store, const Command& command) {
  if (!store.open_library(command.current_library, {.for_update = true})) {
    store.report_unreadable_library(command.current_library);
    throw Stop{};
  }
  // A dependency that did not resolve would be lost by writing.
  if (store.messages().error_seen() || store.has_unresolved_dependencies()) throw Stop{};
  std::vector<AugmentItem>& items = items_to_change(store, command);
  if (command.remove) {
    items.clear();
  } else {
    for (const std::string& text : command.items)
      items.push_back({static_cast<uint8_t>(command.position), text});
  }
  store.write_library(false);
}

}  // namespace

int run(const std::vector<std::string>& args, dos::FileSystem& fs, const dos::Environment& env,
        library::Messages& messages) {
  try {
    ScanResult scan = scan_command_line(args);
    for (const std::string& message : scan.reports) messages.report("%s", message);
    if (!scan.fatal.empty()) {
      messages.report("%s", scan.fatal);
      return 1;
    }
    library::Store store(fs, env, messages);
    augment(store, scan.command);
  } catch (const Stop&) {
    return 1;
  } catch (const library::StoreFatal& fatal) {
    return fatal.exit_code;
  }
  // A refused or failed write has been reported; it is not a success.
  return messages.error_seen() ? 1 : 0;
}

}  // namespace embry
