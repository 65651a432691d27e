// Writes a generated Ada source of about N lines for timing the formatter:
//   generate FILE LINES
// One package body holding procedures, functions, records, tasks and
// generic instances, with if, case, loop, select, declare blocks and
// exception handlers inside, written without indentation and in the wrong
// letter case so that every line is re-indented and recased.
#include <iostream>
#include <string>

#include "dos/files.h"
#include "dos/text.h"

namespace {

const char* const kUnit[] = {
    "PROCEDURE process_@ (item : IN OUT integer; limit : natural) IS",
    "count : natural := 0; -- Running COUNT",
    "TYPE record_@ IS RECORD",
    "first, second : integer;",
    "name : string (1 .. 10) := \"Nothing   \";",
    "END RECORD;",
    "BEGIN",
    "IF item > limit AND THEN limit /= 0 THEN",
    "item := item - limit * (count + 1);",
    "ELSIF item < 0 OR ELSE count > 3 THEN",
    "item := -item;",
    "ELSE",
    "CASE item MOD 4 IS",
    "WHEN 0 => count := count + 1;",
    "WHEN OTHERS =>",
    "NULL;",
    "END CASE;",
    "END IF;",
    "FOR index IN 1 .. limit LOOP",
    "EXIT WHEN index > item'SIZE;",
    "DECLARE",
    "local : integer := compute (index,",
    "item, count);",
    "BEGIN",
    "count := count + local;",
    "EXCEPTION",
    "WHEN constraint_error =>",
    "count := 0;",
    "END;",
    "END LOOP;",
    "END process_@;",
    "TASK BODY worker_@ IS",
    "BEGIN",
    "LOOP",
    "SELECT",
    "ACCEPT start (n : integer) DO",
    "total := total + n;",
    "END start;",
    "OR",
    "TERMINATE;",
    "END SELECT;",
    "END LOOP;",
    "END worker_@;",
    "PACKAGE int_io_@ IS NEW integer_io (integer);",
    "",
};

std::string instance(const char* line, long serial) {
  std::string text = line;
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
    text.replace(at, 1, std::to_string(serial));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: generate FILE LINES\n";
    return 2;
  }
  const long lines = std::stol(argv[2]);
  auto file = dos::host_file_system().create(argv[1]);
  if (!file) {
    std::cerr << "cannot create " << argv[1] << ": " << dos::describe(file.error()) << "\n";
    return 1;
  }
  dos::LineWriter out(**file, dos::LineEnd::crlf);
  out.write_line("WITH text_io; USE text_io;");
  out.write_line("PACKAGE BODY bench IS");
  long written = 3;
  for (long serial = 0; written < lines; ++serial) {
    for (const char* line : kUnit) {
      out.write_line(instance(line, serial));
      ++written;
    }
  }
  out.write_line("END bench;");
  if (out.flush() != dos::DosError::none || (*file)->close() != dos::DosError::none) {
    std::cerr << "cannot write " << argv[1] << "\n";
    return 1;
  }
  std::cout << written << "\n";
  return 0;
}
