// The reload that reads again only the entries whose bytes changed must
// leave the view as a full load of the same bytes makes it, and report every
// unit that changed.
#include "quern/library_image.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "dos/environment.h"
#include "dos/files.h"
#include "library/store.h"
#include "library/test_support.h"
#include "quern/library_reader.h"

namespace quern {
namespace {

using library::testing::depend;
using library::testing::make_body;
using library::testing::make_unit;

// Kept in two parts because update() answers in two parts: a difference in either must put the
// unit in changes.units, while a difference in graph must set changes.graph as well.
struct Described {
  std::string fields;
  std::string graph;  // links to other units, the body, the subunits
};

std::string stamp_text(const Stamp& s) {
  return std::to_string(s.day) + "/" + std::to_string(s.seconds) + "/" + std::to_string(s.tick);
}

// Targets are written by name, not by pointer, so that the texts of two separately loaded views
// can be compared. The order of the links counts, and a null target shows as "?".
std::string links_text(const std::vector<Dependency>& list) {
  std::string text;
  for (const Dependency& d : list)
    text += " " + std::to_string(d.dep_class) + ":" + (d.target ? d.target->unit_name : std::string("?"));
  return text;
}

// A body gained or lost shows in both parts, since its fields go to one and the word " body" to
// the other. A new date on an existing body shows in fields alone.
Described describe(const Unit& unit) {
  Described d;
  d.fields = unit.source_directory + "|" + unit.source_file + "|" + unit.host_file_name + "|" +
             stamp_text(unit.changed) + "|" + std::to_string(unit.obsolete) + std::to_string(unit.needs_body) +
             std::to_string(unit.can_be_main) + "|" + std::to_string(unit.library_index);
  for (const std::string& augment : unit.object_augments) d.fields += "|" + augment;
  d.graph = links_text(unit.dependencies);
  if (unit.body) {
    const Body& b = *unit.body;
    d.fields += " body " + std::to_string(b.obsolete) + "|" + b.source_directory + "|" + b.source_file + "|" +
                stamp_text(b.changed);
    d.graph += " body" + links_text(b.dependencies) + " subunits";
    for (const Unit* sub : b.subunits) d.graph += " " + (sub ? sub->unit_name : std::string("?"));
  }
  return d;
}

// Every unit of the view, library-level ones by name, subunits by their
// parent's key and their name.
std::map<std::string, std::pair<const Unit*, Described>> describe(const MakeView& view) {
  std::map<std::string, std::pair<const Unit*, Described>> all;
  std::vector<std::pair<std::string, const Unit*>> work;
  for (const Unit* unit : view.main_units()) work.emplace_back(unit->unit_name, unit);
  while (!work.empty()) {
    auto [key, unit] = work.back();
    work.pop_back();
    // A key met before is not described again, and its subunits are not followed a second time.
    if (!all.emplace(key, std::pair{unit, describe(*unit)}).second) continue;
    // A subunit that the view finds under its own name is in the list already through
    // main_units(). The others are reached only here: "u4.s1" nested in u4 gets the key
    // "u4.u4.s1".
    if (unit->body)
      for (const Unit* sub : unit->body->subunits)
        if (sub && view.find_unit_anywhere(sub->unit_name) != sub) work.emplace_back(key + "." + sub->unit_name, sub);
  }
  return all;
}

// The map keeps its keys sorted, so the text doesn't depend on the order in which a view holds its
// units. The unit pointers are left out, as they differ from one load to the next.
std::string text_of(const MakeView& view) {
  std::string text = std::to_string(view.system_code) + " " + view.aux_directory + " " + view.default_compiler + "\n";
  for (const auto& [key, unit] : describe(view))
    text += key + ": " + unit.second.fields + " /" + unit.second.graph + "\n";
  return text;
}

// A library file in a fake file system. Edits go through a real store and are written back, so the
// image is tested on bytes the store itself lays out, entries that moved in the file included.
class StoredLibrary {
 public:
  StoredLibrary() {
    library::Store store(fs, env, messages);
    store.create_library("ada.lib", library::fresh_header(library::DateStamp{50000, 0, 0}));
    store.write_library(true);
  }

  template <typename Edit>
  void edit(Edit change) {
    library::Store store(fs, env, messages);
    // A failed assertion returns from edit() alone; the calling test goes on with the file
    // unchanged.
    ASSERT_TRUE(store.open_library("ada.lib", {.for_update = true}));
    change(store, *store.main_library());
    store.write_library(true);
  }

  std::string bytes() const { return *fs.contents("ada.lib"); }

  // A full load of the file as the reload makes it when it has no image.
  std::unique_ptr<LibraryImage> load(std::unique_ptr<MakeView>& view) {
    ViewChanges changes;
    // The caller's old view is destroyed here. An image made for it holds a bare pointer to it and
    // must not be used afterwards.
    view.reset();
    return load_image(fs, env, messages, {"ada.lib", bytes()}, view, changes);
  }

  // Takes the file as it is now into the view through the image.
  bool take_in(LibraryImage& image, MakeView& view, ViewChanges& changes) {
    // A copy, because a successful update() swaps its argument with the image's bytes: afterwards
    // this string holds the previous file and is dropped.
    std::string now = bytes();
    return image.update(now, "ada.lib", view, changes);
  }

  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  std::ostringstream said;
  // Built from said, so it has to stay declared after it.
  library::Messages messages{"quern", said};
};

// Each unit depends on the one made just before it, so u0 has no link. Even numbers get a body: a
// count of 40 gives 20 bodies, on u0, u2 up to u38.
void add_units(library::Store& store, library::LoadedLibrary& lib, int count) {
  for (int i = 0; i < count; ++i) {
    library::UnitEntry* u = make_unit(lib, "u" + std::to_string(i));
    if (i > 0) depend(u->dependencies, store.find_unit(lib, "u" + std::to_string(i - 1)));
    if (i % 2 == 0) make_body(*u);
  }
}

// A library of a chain of 40 units, half with bodies, loaded with its image.
struct ChainLoaded {
  ChainLoaded() {
    lib.edit([](library::Store& store, library::LoadedLibrary& l) { add_units(store, l, 40); });
    image = lib.load(view);
  }
  // The order of these members matters twice: the image refers to the file system and environment
  // in lib and to the view, so it must be destroyed first, and the tests' structured bindings name
  // the members in this order.
  StoredLibrary lib;
  std::unique_ptr<MakeView> view;
  std::unique_ptr<LibraryImage> image;
};

TEST(QuernLibraryImage, OneChangedUnitIsTheOnlyOneTakenIn) {
  ChainLoaded loaded;
  auto& [lib, view, image] = loaded;
  ASSERT_TRUE(image);

  ViewChanges changes;
  EXPECT_TRUE(lib.take_in(*image, *view, changes)) << "the same bytes";
  // Loaded from the same bytes, this view has equal contents but another address, and update()
  // compares addresses before it looks at the bytes.
  std::unique_ptr<MakeView> other;
  lib.load(other);
  EXPECT_FALSE(lib.take_in(*image, *other, changes)) << "a view the image was not made for";
  EXPECT_FALSE(changes.everything);
  EXPECT_TRUE(changes.units.empty());

  lib.edit([](library::Store& store, library::LoadedLibrary& l) {
    // u17 has an odd number and so no body, and neither edit touches a link. u18 depends on u17
    // but must not be reported: its link still leads to the same unit.
    library::UnitEntry* u = store.find_unit(l, "u17");
    u->changed.seconds += 5;
    u->obsolete = true;
  });
  ASSERT_TRUE(lib.take_in(*image, *view, changes));
  EXPECT_FALSE(changes.everything);
  EXPECT_FALSE(changes.graph);
  ASSERT_EQ(changes.units.size(), 1u);
  // The unit is updated in place, so the reported pointer is the one the view gives for the name.
  EXPECT_EQ(changes.units[0], view->find_unit_anywhere("u17"));
  std::unique_ptr<MakeView> fresh;
  lib.load(fresh);
  EXPECT_EQ(text_of(*view), text_of(*fresh));
  EXPECT_EQ(lib.said.str(), "");
}

// Each case loads a library of its own, because a refused update may leave the view changed in
// part.
TEST(QuernLibraryImage, OtherUnitsOrLinksAreLeftToAFullLoad) {
  struct Case {
    const char* what;
    std::function<void(library::Store&, library::LoadedLibrary&)> edit;
  };
  const Case cases[] = {
      {"a unit entered", [](library::Store&, library::LoadedLibrary& l) { make_unit(l, "new"); }},
      {"a unit gone",
       [](library::Store& store, library::LoadedLibrary& l) { l.remove_unit(store.find_unit(l, "u39")); }},
      {"a unit renamed",
       [](library::Store& store, library::LoadedLibrary& l) {
         // u39 ends the chain, so no other unit's links name it and the new name is the only
         // difference.
         library::UnitEntry* u = store.find_unit(l, "u39");
         l.remove_unit(u);
         u->unit_name = "v39";
         l.add_unit(u);
       }},
      {"an object archive named",
       [](library::Store& store, library::LoadedLibrary&) { store.main_header().object_archive = "units.a"; }},
      {"a subunit entered",
       [](library::Store& store, library::LoadedLibrary& l) {
         // u4 has an even number and therefore a body to hang the subunit on. The body then has
         // one subunit where the view has none, which cannot be paired.
         library::UnitEntry* sub = l.new_unit();
         sub->unit_name = "u4.s";
         store.find_unit(l, "u4")->body->subunits.push_back(sub);
       }},
  };
  for (const Case& c : cases) {
    ChainLoaded loaded;
    auto& [lib, view, image] = loaded;
    ASSERT_TRUE(image);
    lib.edit(c.edit);
    ViewChanges changes;
    EXPECT_FALSE(lib.take_in(*image, *view, changes)) << c.what;
  }

  StoredLibrary linked;
  linked.edit([](library::Store& store, library::LoadedLibrary& l) {
    add_units(store, l, 3);
    store.add_link(library::Store::new_link("", "other.lib"));
  });
  std::unique_ptr<MakeView> view;
  EXPECT_FALSE(linked.load(view)) << "a library with links is read whole";
}

TEST(QuernLibraryImage, WhatAFullLoadWouldReportIsLeftToIt) {
  ChainLoaded loaded;
  auto& [lib, view, image] = loaded;
  ASSERT_TRUE(image);
  lib.edit([](library::Store& store, library::LoadedLibrary& l) { store.find_unit(l, "u30")->changed.tick = 9; });
  // Cut inside the entries: the file ends where a full load must say so.
  std::string cut = lib.bytes().substr(0, lib.bytes().size() / 2);
  ViewChanges changes;
  // Called directly, since take_in() would pass the whole file. The reader's messages go to a
  // stream inside update(), so said must stay empty even though the bytes are cut short.
  EXPECT_FALSE(image->update(cut, "ada.lib", *view, changes));
  EXPECT_EQ(lib.said.str(), "") << "nothing is said by the image";
}

// Random libraries, random edits through the store: after each, the image
// takes in what changed or leaves it to a full load; taken in, the view is
// what a full load makes of the same bytes, and each unit that changed is
// among those reported (with the graph when its links changed).
TEST(QuernLibraryImage, RandomEditsGiveTheViewOfAFullLoad) {
  // Counts of rounds taken in and rounds refused, compared at the end.
  int taken = 0, left = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    // Gives 0 to n - 1, and n must not be 0. The generator is seeded by the loop, so a seed named
    // in a failure gives the same numbers again.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int units = 12 + pick(20);
    StoredLibrary lib;
    lib.edit([&](library::Store& store, library::LoadedLibrary& l) {
      for (int i = 0; i < units; ++i) {
        library::UnitEntry* u = make_unit(l, "u" + std::to_string(i));
        // Up to three links, each to a unit made earlier. The test of i comes before pick(i) is
        // called, which for u0 would divide by zero.
        for (int k = pick(4); k > 0 && i > 0; --k)
          depend(u->dependencies, store.find_unit(l, "u" + std::to_string(pick(i))), uint8_t(pick(3)));
        if (pick(3) == 0) continue;
        library::BodyEntry& body = make_body(*u);
        for (int k = pick(3); k > 0 && i > 0; --k)
          depend(body.dependencies, store.find_unit(l, "u" + std::to_string(pick(i))));
        // One body in four gets subunits, one or two of them; k counts down, so with two "u3.s2"
        // is entered before "u3.s1".
        for (int k = pick(4) == 0 ? 1 + pick(2) : 0; k > 0; --k) {
          library::UnitEntry* sub = l.new_unit();
          sub->unit_name = u->unit_name + ".s" + std::to_string(k);
          sub->source_file = sub->unit_name + ".ada";
          if (pick(2) == 0) make_body(*sub);
          body.subunits.push_back(sub);
        }
      }
    });
    std::unique_ptr<MakeView> view;
    std::unique_ptr<LibraryImage> image = lib.load(view);
    ASSERT_TRUE(image) << "seed " << seed;
    for (int round = 0; round < 12; ++round) {
      // Has to be taken before the update, which changes the units of this same view in place. The
      // texts are copies and keep the old state.
      auto before = describe(*view);
      lib.edit([&](library::Store& store, library::LoadedLibrary& l) {
        // One to three edits, which may hit the same unit and undo each other, as when obsolete is
        // flipped twice.
        for (int k = 1 + pick(3); k > 0; --k) {
          library::UnitEntry* u = store.find_unit(l, "u" + std::to_string(pick(units)));
          if (!u) continue;
          switch (pick(10)) {
            case 0:
              u->changed.seconds += 1 + pick(100);
              break;
            case 1:
              u->obsolete = !u->obsolete;
              break;
            case 2:
              u->source_file = "f" + std::to_string(pick(1000)) + ".ada";
              break;
            case 3:
              u->needs_body = !u->needs_body;
              break;
            case 4:
              if (u->body)
                u->body->changed.tick += 1;
              else
                make_body(*u);
              break;
            case 5:
              // A body is dropped only when it has no subunits, since update() refuses a changed
              // number of them. Otherwise the first subunit gets a new day, a change that lies
              // inside its parent's record.
              if (u->body && u->body->subunits.empty())
                u->body.reset();
              else if (u->body && !u->body->subunits.empty())
                u->body->subunits[0]->changed.day += 1;
              break;
            case 6: {
              library::UnitEntry* target = store.find_unit(l, "u" + std::to_string(pick(units)));
              if (target && target != u && target->unit_name < u->unit_name) depend(u->dependencies, target);
              break;
            }
            case 7:
              if (!u->dependencies.empty())
                u->dependencies.erase(u->dependencies.begin() + pick(int(u->dependencies.size())));
              break;
            case 8:
              u->object_augments.push_back({library::AUGMENT_BEFORE, "-l" + std::to_string(pick(9))});
              break;
            default:
              u->can_be_main = !u->can_be_main;
              break;
          }
        }
      });
      ViewChanges changes;
      bool taken_in = lib.take_in(*image, *view, changes);
      std::unique_ptr<MakeView> fresh;
      // Loaded in every round: it is the reference when the update succeeds and the replacement
      // when it is refused.
      std::unique_ptr<LibraryImage> next = lib.load(fresh);
      if (!taken_in) {
        ++left;
        // View and image are replaced together. Moving the pointer leaves the view object at its
        // address, so the new image still knows it as the view it was made for.
        view = std::move(fresh);
        image = std::move(next);
        ASSERT_TRUE(image);
        continue;
      }
      ++taken;
      // Stops at the first difference, because later rounds go on from this same view and would
      // only repeat it.
      ASSERT_EQ(text_of(*view), text_of(*fresh)) << "seed " << seed << " round " << round;
      EXPECT_FALSE(changes.everything);
      for (const auto& [key, now] : describe(*view)) {
        auto was = before.find(key);
        // An update that succeeds has the same units as before, so a key without an earlier entry
        // is a failure.
        ASSERT_NE(was, before.end()) << key;
        bool fields = was->second.second.fields != now.second.fields;
        bool graph = was->second.second.graph != now.second.graph;
        if (!fields && !graph) continue;
        // Only a missing report fails; a unit reported without a visible change is let through.
        // Nested subunits are looked for under their own pointers, not their parent's.
        EXPECT_NE(std::find(changes.units.begin(), changes.units.end(), now.first), changes.units.end())
            << key << " changed unseen, seed " << seed << " round " << round;
        EXPECT_TRUE(!graph || changes.graph) << key << "'s links changed unseen, seed " << seed << " round " << round;
      }
    }
  }
  // Without this, an update() that refused everything would pass. A full run has 40 * 12 = 480
  // rounds, so at least 361 must be taken in.
  EXPECT_GT(taken, 3 * left) << "most edits are taken in entry by entry";
}

}  // namespace
}  // namespace quern
