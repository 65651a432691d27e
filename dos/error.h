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
  write_fault = 29,   // also used for a full disk on write
  read_fault = 30,
  sharing_violation = 32,
  file_exists = 80,
};

inline int code(DosError e) { return static_cast<int>(e); }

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
