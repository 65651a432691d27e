// What quern's reload after one compile costs as the library grows: the
// library's bytes after one unit's record changed, taken into the view
// entry by entry (ImageUpdate) against a full load of the same bytes into a
// new view (FullLoad). Each iteration starts from a copy of the bytes, in
// both.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/store.h"
#include "library/test_support.h"
#include "quern/library_image.h"
#include "quern/library_reader.h"

namespace {

struct Library {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  std::ostringstream said;
  library::Messages messages{"quern", said};
  std::string before, after;  // the bytes before and after one compile

  // Units that each depend on the first and on two earlier ones, with
  // bodies; then the middle unit's record changes, as a compile changes it.
  explicit Library(int units) {
    std::mt19937 random(7);
    {
      library::Store store(fs, env, messages);
      store.create_library("ada.lib", library::fresh_header(library::DateStamp{50000, 0, 0}));
      library::LoadedLibrary& lib = *store.main_library();
      std::vector<library::UnitEntry*> made;
      for (int i = 0; i < units; ++i) {
        library::UnitEntry* u = library::testing::make_unit(lib, "u" + std::to_string(i));
        for (int k = 0; k < 2 && i > 0; ++k) library::testing::depend(u->dependencies, made[random() % made.size()]);
        if (i > 0) library::testing::depend(u->dependencies, made[0]);
        library::testing::make_body(*u);
        made.push_back(u);
      }
      store.write_library(true);
    }
    before = *fs.contents("ada.lib");
    library::Store store(fs, env, messages);
    store.open_library("ada.lib", {.for_update = true});
    library::UnitEntry* u = store.find_unit(*store.main_library(), "u" + std::to_string(units / 2));
    u->changed.seconds += 10;
    u->body->changed.seconds += 10;
    store.write_library(true);
    after = *fs.contents("ada.lib");
  }
};

void ImageUpdate(benchmark::State& state) {
  Library lib(int(state.range(0)));
  std::unique_ptr<quern::MakeView> view;
  quern::ViewChanges changes;
  std::unique_ptr<quern::LibraryImage> image =
      quern::load_image(lib.fs, lib.env, lib.messages, {"ada.lib", lib.before}, view, changes);
  bool forth = true;
  for (auto _ : state) {
    std::string bytes = forth ? lib.after : lib.before;
    forth = !forth;
    if (!image->update(bytes, "ada.lib", *view, changes)) state.SkipWithError("not taken in");
    benchmark::DoNotOptimize(changes);
  }
  state.SetComplexityN(state.range(0));
}

void FullLoad(benchmark::State& state) {
  Library lib(int(state.range(0)));
  bool forth = true;
  for (auto _ : state) {
    std::unique_ptr<quern::MakeView> view;
    quern::ViewChanges changes;
    auto image =
        quern::load_image(lib.fs, lib.env, lib.messages, {"ada.lib", forth ? lib.after : lib.before}, view, changes);
    forth = !forth;
    benchmark::DoNotOptimize(image);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(ImageUpdate)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(FullLoad)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK_MAIN();
