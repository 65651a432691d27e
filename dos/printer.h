// The printer PRN: KXPRN names a file the bytes are appended to, or with a
// leading "|" a command that receives them on its standard input. Unset, the
// printer is not ready.
#pragma once

#include <string>
#include <memory>
#include <string_view>

#include "dos/error.h"

namespace dos {

class Environment;

class Printer {
 public:
  virtual ~Printer() = default;
  // Prints all bytes or fails: drive_not_ready when there is no printer,
  // write_fault when it fails.
  virtual DosError print(std::string_view bytes) = 0;
};

Printer& host_printer();
std::unique_ptr<Printer> make_host_printer(Environment& env);

class FakePrinter : public Printer {
 public:
  DosError print(std::string_view bytes) override {
    if (!ready) return DosError::drive_not_ready;
    printed.append(bytes);
    return DosError::none;
  }
  bool ready = true;
  std::string printed;
};

}  // namespace dos
