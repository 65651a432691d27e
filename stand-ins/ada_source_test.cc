/*
 * Checks the unit parser on short Ada texts: what it reports for each kind of unit, the two flags,
 * and the texts in which it finds no unit. Names are written in mixed case in the sources and
 * expected in lower case.
 */
#include "stand-ins/ada_source.h"

#include <gtest/gtest.h>

namespace standins {
namespace {

using Words = std::vector<std::string>;

// The commented-out "with D" must not be listed, nor the formal "with procedure Put" of the
// generic. An instance made by "is new" counts as a specification.
TEST(AdaSource, KindsNamesWithsAndParents) {
  struct Case {
    const char* text;
    UnitKind kind;
    const char* name;
    Words withs;
    const char* parent;
  };
  const Case cases[] = {
      {"package P is end P;", UnitKind::package_spec, "p", {}, ""},
      {"with A, B.C; use A;\n-- with D;\npackage body Pkg.Child is end;", UnitKind::package_body,
       "pkg.child", {"a", "b.c"}, ""},
      {"procedure Main;", UnitKind::subprogram_spec, "main", {}, ""},
      {"with Text_IO; procedure Main is begin null; end Main;", UnitKind::subprogram_body, "main",
       {"text_io"}, ""},
      {"function F (X : Integer) return Integer is begin return X; end;", UnitKind::subprogram_body, "f",
       {}, ""},
      {"function F return Integer;", UnitKind::subprogram_spec, "f", {}, ""},
      {"procedure P is new G;", UnitKind::subprogram_spec, "p", {}, ""},
      {"with G; separate (Outer.Inner) procedure Sub is begin null; end;", UnitKind::subprogram_body,
       "outer.inner.sub", {"g"}, "outer.inner"},
      {"separate (P) task body T is begin null; end;", UnitKind::task_body, "p.t", {}, "p"},
      {"generic type T is private; with procedure Put (X : T); package Lists is end;",
       UnitKind::package_spec, "lists", {}, ""},
      {"pragma Elaborate_Body; private package P.Q is end;", UnitKind::package_spec, "p.q", {}, ""},
  };
  for (const Case& c : cases) {
    auto unit = parse_compilation_unit(c.text);
    // Must be an ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(unit) << c.text;
    EXPECT_EQ(unit->kind, c.kind) << c.text;
    EXPECT_EQ(unit->name, c.name) << c.text;
    EXPECT_EQ(unit->withs, c.withs) << c.text;
    EXPECT_EQ(unit->parent, c.parent) << c.text;
  }
}

TEST(AdaSource, SubprogramDeclarationsAndParameters) {
  EXPECT_TRUE(parse_compilation_unit("package P is procedure X; end P;")->declares_subprograms);
  // "access procedure" names a type, so the package needs no body for it.
  EXPECT_FALSE(parse_compilation_unit("package P is type A is access procedure; end P;")->declares_subprograms);
  EXPECT_FALSE(parse_compilation_unit("package P is X : Integer; end P;")->declares_subprograms);
  EXPECT_TRUE(parse_compilation_unit("procedure Q (A : Integer) is begin null; end;")->has_parameters);
  // The parentheses come after "is", where the scan of the heading has already stopped, so they
  // are not taken for a parameter list.
  EXPECT_FALSE(parse_compilation_unit("procedure Q is X : String (1 .. 2); begin null; end;")->has_parameters);
}

// Each text breaks off or goes wrong at a different step: nothing left after comments or context
// clauses, "separate" without its parenthesis or parent, a keyword that starts no unit, and
// "package" without a name. The unterminated string must also end without reading past the text.
TEST(AdaSource, TextWithoutAUnit) {
  for (const char* text : {"", "-- only a comment\n", "with A;", "separate P procedure X is", "begin end;",
                           "package", "separate (", "\"unterminated"})
    EXPECT_FALSE(parse_compilation_unit(text)) << text;
}

}  // namespace
}  // namespace standins
