/*
 * Prefixes the error's name with fixed text and adds no line break.
 */
#include "kel/fatal.h"

namespace kel {

std::string unhandled_line(const std::string& error_name) { return "Exception never handled: " + error_name; }

}  // namespace kel
