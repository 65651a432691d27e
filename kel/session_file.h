// The session file "kel.000": the tree from its root with every unit's
// statuses, and the screen settings.
#pragma once

#include <string>

#include "dos/files.h"
#include "kel/shell_state.h"
#include "kel/tty.h"

namespace kel {

inline constexpr const char* kSessionFile = "kel.000";

// The text of the session file for the current tree (CR LF lines); records
// the units written, in write order, in state.known.
std::string format_session(ShellState& state);

// Writes "kel.000" unless the session is abandoned: a new file replaces the
// old one only when it was written completely.
dos::DosError save_session(dos::FileSystem& fs, ShellState& state);

// Parses the lines of a session file into the tree. Throws Fatal on
// malformed contents.
void parse_session(std::vector<std::string> lines, ShellState& state);

// Reads "kel.000"; false when there is none. Reports the configuration's
// units the session did not name and waits for Return when there were any.
// Throws Fatal when the file cannot be read or is malformed.
bool load_session(dos::FileSystem& fs, Tty& tty, ShellState& state);

}  // namespace kel
