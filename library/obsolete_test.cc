/*
 * Checks that marking dependents through the index sets the same flags as a plain recursive walk,
 * and that opening a library applies its obsolete table across links. The first test builds each
 * random library twice from one seed, marks one copy each way and compares the flags as text. The
 * second writes two libraries to a fake file system, reopens the main one and inspects the marks,
 * then opens it again with a linked library that lacks the named unit.
 */
#include "library/obsolete.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>

#include "library/messages.h"
#include "library/store.h"
#include "library/test_support.h"

namespace library {
namespace {

using testing::depend;
using testing::make_body;
using testing::make_unit;

// The marking as a plain recursive walk over the whole table for every
// unit that becomes obsolete: the reference the indexed walk must match.
void check_subunits_naively(const std::vector<UnitEntry*>& subunits, const UnitEntry* t) {
  // Subunits below a marked one are left alone. The recursion ends because random_library() hangs
  // each subunit under one parent made before it.
  for (UnitEntry* s : subunits) {
    if (!s->body) continue;
    if (names_target(s->body->dependencies, t)) {
      s->obsolete = true;
      s->body->obsolete = true;
    } else {
      check_subunits_naively(s->body->subunits, t);
    }
  }
}

void mark_naively(LoadedLibrary& library, UnitEntry* t) {
  for (UnitEntry* u : library.units()) {
    if (u == t || u->obsolete) continue;
    if (names_target(u->dependencies, t)) {
      u->obsolete = true;
      // u is marked before the recursion, so a dependency cycle that leads back to it stops at the
      // obsolete test above.
      mark_naively(library, u);
    }
    // After the recursion the body of u is already obsolete, so this part acts only on units whose
    // own dependencies do not name t.
    if (u->body && !u->body->obsolete) {
      if (names_target(u->body->dependencies, t)) {
        u->body->obsolete = true;
        u->has_body_init = false;
      } else {
        check_subunits_naively(u->body->subunits, t);
      }
    }
  }
  if (!t->body || t->body->changed != t->changed) t->has_body_init = false;
  if (t->body) t->body->obsolete = true;
}

// A random library: dependencies among its units (cycles included),
// bodies, trees of subunits, some units and bodies already obsolete.
std::vector<UnitEntry*> random_library(LoadedLibrary& library, unsigned seed) {
  // The generator gives the same numbers for the same seed, so two calls with one seed build equal
  // libraries.
  std::mt19937 random(seed);
  const int count = 25;
  std::vector<UnitEntry*> units;
  for (int n = 0; n < count; ++n) units.push_back(make_unit(library, "u" + std::to_string(n)));
  std::vector<UnitEntry*> all = units;
  auto any = [&] { return units[random() % units.size()]; };
  for (UnitEntry* u : units) {
    for (int d = int(random() % 3); d > 0; --d) depend(u->dependencies, any());
    u->obsolete = random() % 7 == 0;
    u->has_body_init = random() % 2 == 0;
    if (random() % 10 < 7) {
      BodyEntry& body = make_body(*u);
      body.obsolete = random() % 10 == 0;
      // Shifts the changed stamp of about half the bodies, because marking compares it with the
      // unit's stamp to decide whether has_body_init is cleared.
      if (random() % 2) body.changed.seconds += 1;
      for (int d = int(random() % 3); d > 0; --d) depend(body.dependencies, any());
      // Each new subunit's body joins the possible parents, so the up to three subunits can lie
      // side by side or nest three levels deep.
      std::vector<BodyEntry*> parents{&body};
      for (int s = int(random() % 4); s > 0; --s) {
        // new_unit() alone leaves the subunit out of the table, so a walk reaches it only through
        // its parent's body.
        UnitEntry* sub = library.new_unit();
        make_body(*sub);
        for (int d = int(random() % 2) + 1; d > 0; --d) depend(sub->body->dependencies, any());
        parents[random() % parents.size()]->subunits.push_back(sub);
        parents.push_back(sub->body.get());
        all.push_back(sub);
      }
    }
  }
  return all;
}

// Three characters per unit and a blank: an obsolete unit with has_body_init cleared and no body
// reads "O.-".
std::string flags(const std::vector<UnitEntry*>& units) {
  std::string text;
  for (const UnitEntry* u : units) {
    text += u->obsolete ? 'O' : '.';
    text += u->has_body_init ? 'I' : '.';
    text += !u->body ? '-' : u->body->obsolete ? 'o' : '.';
    text += ' ';
  }
  return text;
}

TEST(MarkDependentsObsolete, MatchesTheWalkOverTheWholeTable) {
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  Messages messages("test", std::cout);
  for (unsigned seed = 1; seed <= 300; ++seed) {
    LoadedLibrary naive_library, indexed_library;
    std::vector<UnitEntry*> naive = random_library(naive_library, seed);
    std::vector<UnitEntry*> indexed = random_library(indexed_library, seed);
    // The first 25 entries are the units of the table, so the start is one of them and not a
    // subunit.
    size_t start = seed % 25;
    mark_naively(naive_library, naive[start]);
    Store store(fs, env, messages);
    store.mark_dependents_obsolete(indexed_library, *indexed[start]);
    ASSERT_EQ(flags(indexed), flags(naive)) << "seed " << seed;
  }
}

TEST(MarkDependentsObsolete, ObsoleteTableMarksDependentsThroughLinks) {
  std::ostringstream out;
  Messages messages("embry", out);
  dos::FakeFileSystem fs;
  dos::FakeEnvironment env;
  {
    Store base(fs, env, messages);
    base.create_library("base.lib", LibraryHeader{});
    make_unit(*base.main_library(), "root");
    base.write_library(true);
  }
  {
    Store store(fs, env, messages);
    store.create_library("ada.lib", LibraryHeader{});
    store.add_link(Store::new_link("", "base.lib"));
    store.load_linked_libraries(false);
    LoadedLibrary& lib = *store.main_library();
    UnitEntry* root = store.find_unit_anywhere("root");
    UnitEntry* mid = make_unit(lib, "mid");
    depend(mid->dependencies, root);
    depend(make_unit(lib, "top")->dependencies, mid);
    UnitEntry* side = make_unit(lib, "side");
    side->has_body_init = true;
    depend(make_body(*side).dependencies, mid);
    UnitEntry* holder = make_unit(lib, "holder");
    UnitEntry* sub = lib.new_unit();
    sub->unit_name = "holder.s";
    depend(make_body(*sub).dependencies, mid);
    make_body(*holder).subunits.push_back(sub);
    make_unit(lib, "other");
    // It is not added to the table, so this library does not gain a "root" of its own.
    UnitEntry* record = lib.new_unit();  // the obsolete unit as the table names it
    record->unit_name = "root";
    store.add_obsolete_entry({"base.lib", record});
    store.write_library(true);
  }
  Store store(fs, env, messages);
  ASSERT_TRUE(store.open_library(""));
  EXPECT_EQ(out.str(), "");
  LoadedLibrary& lib = *store.main_library();
  EXPECT_TRUE(lib.find_unit("mid")->obsolete);
  EXPECT_TRUE(lib.find_unit("top")->obsolete);
  EXPECT_FALSE(lib.find_unit("side")->obsolete);
  // side depends on mid through its body only, so the body is marked and loses has_body_init while
  // the unit stays current.
  EXPECT_TRUE(lib.find_unit("side")->body->obsolete);
  EXPECT_FALSE(lib.find_unit("side")->has_body_init);
  // The mark stays with the subunit and its body and does not climb to the unit that holds them.
  EXPECT_FALSE(lib.find_unit("holder")->obsolete);
  EXPECT_TRUE(lib.find_unit("holder")->body->subunits[0]->obsolete);
  EXPECT_TRUE(lib.find_unit("holder")->body->subunits[0]->body->obsolete);
  EXPECT_FALSE(lib.find_unit("other")->obsolete);
  ASSERT_EQ(store.obsolete_list().size(), 1u);

  // An obsolete entry naming a unit the linked library does not have.
  fs.put("base.lib", *fs.contents("ada.lib"));  // a library without "root"
  Store again(fs, env, messages);
  out.str("");
  ASSERT_TRUE(again.open_library(""));
  EXPECT_NE(out.str().find("embry: bad library, missing non-local dependency \"root\"\n"), std::string::npos);
}

}  // namespace
}  // namespace library
