// A stand-in installation over an in-memory file system, for the tests of
// the stand-in compiler and binder.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/store.h"
#include "stand-ins/binder.h"
#include "stand-ins/compiler.h"

namespace standins::testing {

using Words = std::vector<std::string>;

struct Kit {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  std::ostringstream out;
  // For reading the library back, apart from the programs' own messages.
  library::Messages messages{"ada", std::cout};

  int ada(const Words& arguments) {
    CompilerRun run{arguments, "C:\\KIT\\ada", "C:\\KIT\\"};
    return run_compiler(run, fs, env, dos::system_clock(), out);
  }
  int drem(const Words& arguments) { return run_binder(arguments, fs, env, out); }
  // Reads the library back.
  std::unique_ptr<library::Store> library(const std::string& name = "ada.lib") {
    auto store = std::make_unique<library::Store>(fs, env, messages);
    EXPECT_TRUE(store->open_library(name));
    return store;
  }
};

inline void sample(Kit& k) {
  k.fs.put("p.ads", "package P is procedure Run; end P;");
  k.fs.put("p.adb", "with Q; package body P is procedure Run is separate; end P;");
  k.fs.put("p-run.adb", "separate (P) procedure Run is begin null; end Run;");
  k.fs.put("q.ads", "package Q is end Q;");
  k.fs.put("main.adb", "with P; procedure Main is begin P.Run; end Main;");
}

}  // namespace standins::testing
