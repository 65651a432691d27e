/*
 * Runs read_source_head over short Ada texts, first ones that open with a "separate" clause and
 * then ones that must not be taken for a subunit; a failure prints the text that caused it.
 */
#include "gnat/source_head.h"

#include <gtest/gtest.h>

namespace gnat {
namespace {

TEST(SourceHead, Subunits) {
  struct Case {
    const char* text;
    const char* parent;
    BodyKeyword keyword;
  } cases[] = {
      {"separate (P) procedure Run is begin null; end;", "p", BodyKeyword::subprogram},
      {"-- a comment\nwith Ada.Text_IO; use Ada.Text_IO;\nSeparate ( Shapes.Draw )\nfunction F return X is",
       "shapes.draw", BodyKeyword::subprogram},
      {"pragma Ada_2012;\nseparate (P)\npackage body Inner is end;", "p", BodyKeyword::package},
      {"separate (P) task body Worker is begin null; end;", "p", BodyKeyword::task},
      {"separate (P) protected body Lock is end;", "p", BodyKeyword::protected_body},
  };
  for (const Case& c : cases) {
    SourceHead head = read_source_head(c.text);
    EXPECT_TRUE(head.subunit) << c.text;
    // Blanks inside the parentheses are dropped and letters lowered: "Separate ( Shapes.Draw )"
    // gives "shapes.draw".
    EXPECT_EQ(head.parent, c.parent) << c.text;
    EXPECT_EQ(head.keyword, c.keyword) << c.text;
  }
}

TEST(SourceHead, LibraryUnitsAreNotSubunits) {
  // The word inside a comment or a string literal does not count, nor does a bare "separate" with
  // no parent after it.
  for (const char* text : {"package P is end P;", "with Q; procedure Main is begin null; end;",
                           "-- separate (P)\npackage body P is end;", "private package P.C is end;",
                           "with \"separate\"; package X is end;", "", "separate"})
    EXPECT_FALSE(read_source_head(text).subunit) << text;
}

}  // namespace
}  // namespace gnat
