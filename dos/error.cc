/*
 * Turns a DosError into a short English text, with a numbered fallback for values that have no
 * name.
 */
#include "dos/error.h"

namespace dos {

std::string describe(DosError e) {
  // There is no default case, so a compiler that checks switches over enumerations can point out a
  // newly added error without a text. A value that matches no case leaves the switch and reaches
  // the return below.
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
    case DosError::write_protect: return "disk write-protected";
    case DosError::unknown_unit: return "unknown unit";
    case DosError::drive_not_ready: return "drive not ready";
    case DosError::unknown_command: return "unknown command";
    case DosError::crc_error: return "data error (CRC)";
    case DosError::bad_request_length: return "bad request structure length";
    case DosError::seek_error: return "seek error";
    case DosError::unknown_media: return "unknown media type";
    case DosError::sector_not_found: return "sector not found";
    case DosError::out_of_paper: return "printer out of paper";
    case DosError::write_fault: return "write fault";
    case DosError::read_fault: return "read fault";
    case DosError::general_failure: return "general failure";
    case DosError::sharing_violation: return "sharing violation";
    case DosError::file_exists: return "file exists";
  }
  // The enumeration is based on int and can hold numbers without an enumerator:
  // static_cast<DosError>(7) gives "error 7".
  return "error " + std::to_string(code(e));
}

}  // namespace dos
