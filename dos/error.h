// MS-DOS error numbers and a small result type for the host services.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace dos {

// The error numbers MS-DOS returns from interrupt 21h. The programs test
// these numbers exactly as they did on DOS.
enum class DosError : int {
  none = 0,
  invalid_function = 1,
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  invalid_handle = 6,
  insufficient_memory = 8,
  invalid_access = 12,
  invalid_drive = 15,
  no_more_files = 18,
  // The critical errors (interrupt 24h), 19 + their number: a disk or a
  // device that failed, as opposed to a request that was refused.
  write_protect = 19,
  unknown_unit = 20,
  drive_not_ready = 21,
  unknown_command = 22,
  crc_error = 23,
  bad_request_length = 24,
  seek_error = 25,
  unknown_media = 26,
  sector_not_found = 27,
  out_of_paper = 28,
  write_fault = 29,   // also used for a full disk on write
  read_fault = 30,
  general_failure = 31,
  sharing_violation = 32,
  file_exists = 80,
};

inline int code(DosError e) { return static_cast<int>(e); }

// The number a critical-error handler is given for the error (0 write
// protect ... 12 general failure), or -1 when it is not a critical error.
inline int critical_error_number(DosError e) {
  return code(e) >= code(DosError::write_protect) && code(e) <= code(DosError::general_failure)
             ? code(e) - code(DosError::write_protect)
             : -1;
}

// A readable text for an error, for messages where a program has none.
std::string describe(DosError e);

// Result<T> holds a value or a DosError.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(DosError error) : state_(error) { assert(error != DosError::none); }

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  DosError error() const { return ok() ? DosError::none : std::get<DosError>(state_); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, DosError> state_;
};

}  // namespace dos
