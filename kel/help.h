// The help pager for "kel.hlp".
#pragma once

#include "dos/environment.h"
#include "dos/files.h"
#include "kel/config.h"
#include "kel/tty.h"

namespace kel {

inline constexpr const char* kHelpFile = "kel.hlp";

// Shows "kel.hlp" from the current directory, else from the directory in
// KEL, twenty lines a page.
void show_help(dos::FileSystem& fs, const dos::Environment& env, Tty& tty, const GlyphTable& glyphs);

}  // namespace kel
