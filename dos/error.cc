#include "dos/error.h"

namespace dos {

std::string describe(DosError e) {
  switch (e) {
    case DosError::none: return "no error";
    case DosError::invalid_function: return "invalid function";
    case DosError::file_not_found: return "file not found";
    case DosError::path_not_found: return "path not found";
    case DosError::too_many_open_files: return "too many open files";
    case DosError::access_denied: return "access denied";
    case DosError::invalid_handle: return "invalid handle";
    case DosError::insufficient_memory: return "insufficient memory";
    case DosError::invalid_access: return "invalid access code";
    case DosError::invalid_drive: return "invalid drive";
    case DosError::no_more_files: return "no more files";
    case DosError::write_fault: return "write fault";
    case DosError::read_fault: return "read fault";
    case DosError::sharing_violation: return "sharing violation";
    case DosError::file_exists: return "file exists";
  }
  return "error " + std::to_string(code(e));
}

}  // namespace dos
