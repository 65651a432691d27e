/*
 * Runs Ada sources through testing::format_text() and compares the whole resulting text, so one
 * wrong blank, letter case or line end fails a test. Two tests walk tables of input and expected
 * output under the kit's configuration, two read whole units from the test data directory, and one
 * checks a single subprogram. The tables and the modern unit also send the expected text through a
 * second time, since formatted source has to be stable. FormatResult::structure_ok is checked
 * beside the text because the lines are written even when the blocks do not balance.
 */
#include <gtest/gtest.h>

#include "sorel/configuration.h"
#include "sorel/test_support.h"

// The kit's own sorel.cnf laid over real Ada constructs, and the older
// configuration it grew from.
namespace sorel {
namespace {

// Keywords, identifiers and comments each have a case mode of their own: keywords come out in
// lower case, identifiers with a capital after each underscore, and comment text as typed, so THE
// survives. The old indentation counts for nothing. write_line() strips the leading blanks and
// puts in level times step, so BEGIN moves from 8 blanks to 0 and the call under it from 2 to 3.
TEST(SorelDistConfigurationTest, ReindentsAndRecasesASubprogram) {
  FormatResult result;
  EXPECT_EQ(testing::format_text(testing::dist_configuration(),
                                 "PROCEDURE hello_world IS\n"
                                 "        BEGIN\n"
                                 "  text_io.put_line (\"Hello\"); -- Greet THE World\n"
                                 "     END hello_world;\n",
                                 &result),
            "procedure Hello_World is\n"
            "begin\n"
            "   Text_Io.Put_Line (\"Hello\"); -- Greet THE World\n"
            "end Hello_World;\n");
  // True takes more than matched blocks: run() also wants the level of the last line plus its
  // continuation indent to be 0, so a closing parenthesis that went missing would show here too.
  EXPECT_TRUE(result.structure_ok);
}

// None of the inputs is indented, so the leading blanks in the expected text all come from the
// formatter. The level follows the enclosing blocks: the exit inside if, loop and Outer is three
// levels deep and gets 3 * 3 = 9 blanks. Some words mark a part without opening a level: private,
// when and then abort stand level with the lines under them, as with when Small | Tiny and Handle
// (Kind), both at 3.
TEST(SorelDistConfigurationTest, LaysOutAda95Constructs) {
  // The header of Twice, split over two lines, shows when a level takes effect. Its second line,
  // with return Integer, is still unwritten when the word "is" at its end has been read.
  // subprogram() raises the level before it moves on, so that line goes out at level 2 with 6
  // blanks, one step deeper than function Twice at 3.
  struct Case {
    // Reaches the failure message through SCOPED_TRACE; the rows share the same assertions, whose
    // place alone would not tell them apart.
    const char* construct;
    // out is the expected result of in and also the input of the second pass, so a new row must
    // give a layout that the formatter leaves as it is. A row also has to close each block it
    // opens.
    std::string in, out;
  } cases[] = {
      {"package spec with a private part",
       "package Stacks is\n"
       "type Stack is private;\n"
       "procedure Push (S : in out Stack; X : Integer);\n"
       "function Pop (S : in out Stack) return Integer;\n"
       "Empty : exception;\n"
       "private\n"
       "type Stack is record\n"
       "Top : Natural := 0;\n"
       "end record;\n"
       "end Stacks;\n",
       "package Stacks is\n"
       "   type Stack is private;\n"
       "   procedure Push (S : in out Stack; X : Integer);\n"
       "   function Pop (S : in out Stack) return Integer;\n"
       "   Empty : exception;\n"
       "   private\n"
       "   type Stack is record\n"
       "      Top : Natural := 0;\n"
       "   end record;\n"
       "end Stacks;\n"},
      {"package body with instantiation, separate and abstract subprograms, and initialisation",
       "package body Counter is\n"
       "Count : Natural := 0;\n"
       "procedure Bump is\n"
       "begin\n"
       "Count := Count + 1;\n"
       "end Bump;\n"
       "function Value return Natural is separate;\n"
       "procedure Reset is abstract;\n"
       "package Int_IO is new Integer_IO (Integer);\n"
       "begin\n"
       "Count := 10;\n"
       "end Counter;\n",
       "package body Counter is\n"
       "   Count : Natural := 0;\n"
       "   procedure Bump is\n"
       "   begin\n"
       "      Count := Count + 1;\n"
       "   end Bump;\n"
       "   function Value return Natural is separate;\n"
       "   procedure Reset is abstract;\n"
       "   package Int_Io is new Integer_Io (Integer);\n"
       "begin\n"
       "   Count := 10;\n"
       "end Counter;\n"},
      {"nested subprograms and a header continued on the next line",
       "procedure Outer (A : Integer) is\n"
       "procedure Inner;\n"
       "function Twice (X : Integer)\n"
       "return Integer is\n"
       "begin\n"
       "return 2 * X;\n"
       "end Twice;\n"
       "procedure Inner is\n"
       "begin\n"
       "null;\n"
       "end Inner;\n"
       "begin\n"
       "Inner;\n"
       "end Outer;\n",
       "procedure Outer (A : Integer) is\n"
       "   procedure Inner;\n"
       "   function Twice (X : Integer)\n"
       "      return Integer is\n"
       "   begin\n"
       "      return 2 * X;\n"
       "   end Twice;\n"
       "   procedure Inner is\n"
       "   begin\n"
       "      null;\n"
       "   end Inner;\n"
       "begin\n"
       "   Inner;\n"
       "end Outer;\n"},
      {"declare block inside a body",
       "begin\n"
       "Blk : declare\n"
       "T : Integer := 1;\n"
       "begin\n"
       "T := T + 1;\n"
       "end Blk;\n"
       "end;\n",
       "begin\n"
       "   Blk : declare\n"
       "      T : Integer := 1;\n"
       "   begin\n"
       "      T := T + 1;\n"
       "   end Blk;\n"
       "end;\n"},
      {"if, elsif, else with short-circuit forms",
       "if A > 0 and then B then\n"
       "X := 1;\n"
       "elsif A < 0 or else C then\n"
       "X := 2;\n"
       "Y := A or B;\n"
       "else\n"
       "X := 3;\n"
       "end if;\n",
       "if A > 0 and then B then\n"
       "   X := 1;\n"
       "elsif A < 0 or else C then\n"
       "   X := 2;\n"
       "   Y := A or B;\n"
       "else\n"
       "   X := 3;\n"
       "end if;\n"},
      {"case alternatives",
       "case Kind is\n"
       "when Small | Tiny =>\n"
       "Handle (Kind);\n"
       "when Large =>\n"
       "if Big then\n"
       "null;\n"
       "end if;\n"
       "when others =>\n"
       "null;\n"
       "end case;\n",
       "case Kind is\n"
       "   when Small | Tiny =>\n"
       "   Handle (Kind);\n"
       "   when Large =>\n"
       "   if Big then\n"
       "      null;\n"
       "   end if;\n"
       "   when others =>\n"
       "   null;\n"
       "end case;\n"},
      {"loops, named and nested, with exits",
       "Outer : for I in 1 .. N loop\n"
       "while Busy loop\n"
       "exit Outer when Done;\n"
       "end loop;\n"
       "loop\n"
       "if Ready then\n"
       "exit;\n"
       "end if;\n"
       "exit when Stop;\n"
       "end loop;\n"
       "end loop Outer;\n",
       "Outer : for I in 1 .. N loop\n"
       "   while Busy loop\n"
       "      exit Outer when Done;\n"
       "   end loop;\n"
       "   loop\n"
       "      if Ready then\n"
       "         exit;\n"
       "      end if;\n"
       "      exit when Stop;\n"
       "   end loop;\n"
       "end loop Outer;\n"},
      {"exception handlers",
       "begin\n"
       "Risky;\n"
       "exception\n"
       "when Constraint_Error | Program_Error =>\n"
       "Log (\"bad\");\n"
       "when others =>\n"
       "raise;\n"
       "end;\n",
       "begin\n"
       "   Risky;\n"
       "exception\n"
       "   when Constraint_Error | Program_Error =>\n"
       "   Log (\"bad\");\n"
       "   when others =>\n"
       "   raise;\n"
       "end;\n"},
      {"records: variant part and representation clause",
       "type Shape (Kind : Kinds) is record\n"
       "X, Y : Float;\n"
       "case Kind is\n"
       "when Circle =>\n"
       "Radius : Float;\n"
       "when Square =>\n"
       "Side : Float;\n"
       "end case;\n"
       "end record;\n"
       "for Shape use record\n"
       "X at 0 range 0 .. 31;\n"
       "end record;\n",
       "type Shape (Kind : Kinds) is record\n"
       "   X, Y : Float;\n"
       "   case Kind is\n"
       "      when Circle =>\n"
       "      Radius : Float;\n"
       "      when Square =>\n"
       "      Side : Float;\n"
       "   end case;\n"
       "end record;\n"
       "for Shape use record\n"
       "   X at 0 range 0 .. 31;\n"
       "end record;\n"},
      {"generic formal part with formal subprograms and packages",
       "generic\n"
       "type Element is private;\n"
       "with function \"<\" (L, R : Element) return Boolean is <>;\n"
       "with package Sets is new Generic_Sets (<>);\n"
       "package Sorting is\n"
       "procedure Sort;\n"
       "end Sorting;\n",
       "generic\n"
       "   type Element is private;\n"
       "   with function \"<\" (L, R : Element) return Boolean is <>;\n"
       "   with package Sets is new Generic_Sets (<>);\n"
       "package Sorting is\n"
       "   procedure Sort;\n"
       "end Sorting;\n"},
      {"task type, task body, accept, select with guard, delay and terminate",
       "task type Worker (Id : Natural) is\n"
       "entry Start (N : Integer);\n"
       "entry Stop;\n"
       "end Worker;\n"
       "task body Worker is\n"
       "Count : Natural;\n"
       "begin\n"
       "accept Start (N : Integer) do\n"
       "Count := N;\n"
       "end Start;\n"
       "loop\n"
       "select\n"
       "when Count > 0 =>\n"
       "accept Stop;\n"
       "or\n"
       "delay 1.0;\n"
       "or\n"
       "terminate;\n"
       "end select;\n"
       "end loop;\n"
       "end Worker;\n",
       "task type Worker (Id : Natural) is\n"
       "   entry Start (N : Integer);\n"
       "   entry Stop;\n"
       "end Worker;\n"
       "task body Worker is\n"
       "   Count : Natural;\n"
       "begin\n"
       "   accept Start (N : Integer) do\n"
       "      Count := N;\n"
       "   end Start;\n"
       "   loop\n"
       "      select\n"
       "         when Count > 0 =>\n"
       "         accept Stop;\n"
       "      or\n"
       "         delay 1.0;\n"
       "      or\n"
       "         terminate;\n"
       "      end select;\n"
       "   end loop;\n"
       "end Worker;\n"},
      {"select with else, and asynchronous select",
       "select\n"
       "Queue.Put (X);\n"
       "else\n"
       "Dropped := True;\n"
       "end select;\n"
       "select\n"
       "delay 5.0;\n"
       "then abort\n"
       "Long_Work;\n"
       "end select;\n",
       "select\n"
       "   Queue.Put (X);\n"
       "else\n"
       "   Dropped := True;\n"
       "end select;\n"
       "select\n"
       "   delay 5.0;\n"
       "   then abort\n"
       "   Long_Work;\n"
       "end select;\n"},
      {"protected type and protected body with an entry barrier",
       "protected type Buffer is\n"
       "entry Put (X : Integer);\n"
       "procedure Clear;\n"
       "private\n"
       "Full : Boolean := False;\n"
       "end Buffer;\n"
       "protected body Buffer is\n"
       "entry Put (X : Integer) when not Full is\n"
       "begin\n"
       "Full := True;\n"
       "end Put;\n"
       "procedure Clear is\n"
       "begin\n"
       "Full := False;\n"
       "end Clear;\n"
       "end Buffer;\n",
       "protected type Buffer is\n"
       "   entry Put (X : Integer);\n"
       "   procedure Clear;\n"
       "   private\n"
       "   Full : Boolean := False;\n"
       "end Buffer;\n"
       "protected body Buffer is\n"
       "   entry Put (X : Integer) when not Full is\n"
       "   begin\n"
       "      Full := True;\n"
       "   end Put;\n"
       "   procedure Clear is\n"
       "   begin\n"
       "      Full := False;\n"
       "   end Clear;\n"
       "end Buffer;\n"},
  };
  // Read once for the whole table and const, so no row can change the settings the next one is
  // formatted with.
  const Configuration cnf = testing::dist_configuration();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.construct);
    // Declared inside the loop so that a row cannot inherit the verdict of the row before it.
    FormatResult result;
    EXPECT_EQ(testing::format_text(cnf, c.in, &result), c.out);
    EXPECT_TRUE(result.structure_ok);
    // Formatting again changes nothing.
    EXPECT_EQ(testing::format_text(cnf, c.out), c.out);
  }
}

// EXPECT is used because ASSERT needs a function that returns void. A file that cannot be read is
// recorded as a failure and the test goes on with an empty string, so it cannot pass by comparing
// two empty texts.
std::string testdata(const std::string& name) {
  auto text = dos::read_file(dos::host_file_system(), std::string(SOREL_TESTDATA) + "/" + name);
  EXPECT_TRUE(text.ok()) << name;
  return text ? *text : std::string();
}

// A unit with the constructs of Ada 2005 to 2022, laid out by the kit's file.
TEST(SorelDistConfigurationTest, LaysOutAda2005To2022Constructs) {
  const Configuration cnf = testing::dist_configuration();
  // Held in a variable because it is the wanted result of the first pass and the input of the
  // second.
  const std::string expected = testdata("modern.formatted.adb");
  FormatResult result;
  EXPECT_EQ(testing::format_text(cnf, testdata("modern.adb"), &result), expected);
  EXPECT_TRUE(result.structure_ok);
  // Unlike the table tests, this second pass fetches its result as well, so the check after it
  // speaks of the formatted text and no longer of the raw unit.
  EXPECT_EQ(testing::format_text(cnf, expected, &result), expected);
  EXPECT_TRUE(result.structure_ok);
}

// The configuration file as it was before the codes for Ada 2005 and later:
// it reads as it did and lays out the same unit byte for byte as before
// (block structure error included).
TEST(SorelDistConfigurationTest, AnOlderConfigurationFormatsAsItAlwaysDid) {
  const auto parsed = parse_configuration(testdata("ada95.cnf"));
  // The parser returns a variant. The test has to stop here if it holds anything but a
  // Configuration, as std::get would then throw.
  ASSERT_TRUE(std::holds_alternative<Configuration>(parsed));
  const Configuration& cnf = std::get<Configuration>(parsed);
  EXPECT_TRUE(cnf.long_keywords.empty());
  // Traits switch on the rules for newer Ada. At 0, expression_body() returns false at once and
  // unit_header_token() reads a single token, so expression functions and aspects get no special
  // handling. A trait on one keyword could already alter the layout compared below.
  for (const Keyword& keyword : cnf.keyword_table) EXPECT_EQ(keyword.traits, 0);
  FormatResult result;
  // The source is the unit of the test above, so the two expected files differ through the
  // configuration alone.
  EXPECT_EQ(testing::format_text(cnf, testdata("modern.adb"), &result),
            testdata("modern.ada95.adb"));
  // False is the wanted answer: this configuration cannot follow the newer constructs of the unit,
  // so its block count does not come out even. The text is still written, which is why both can be
  // checked.
  EXPECT_FALSE(result.structure_ok);
}

// The rules around the words whose meaning depends on what is next to them.
TEST(SorelDistConfigurationTest, WordsTakeTheirMeaningFromTheirNeighbours) {
  // The allocator row turns on what stands between "is" and "new". In function F, X is passed over
  // first, so lead_ is not 0 and unit_has_no_body_here() keeps the block open for declarations. A
  // "new" directly after "is" leaves lead_ at 0, and the unit counts as an instance without a
  // body.
  struct Case {
    // Semicolons decide where aspects end. In procedure P (A : T; B : T) the semicolon lies inside
    // parentheses and is not counted, so unit_header_token() reads on through the Pre aspect to
    // "is". In procedure P with Inline; it lies outside, the count goes from 0 to 1 and the header
    // ends there, which leaves X : T at level 0.
    const char* what;
    // An "is" alone on its line comes out at 3 blanks, because that line is written only after the
    // level of the unit has been raised; the parameter line above it went out earlier, at level 0.
    // For an expression function the level is raised only during the search for the parenthesis,
    // so (X + 1) stays at 0.
    std::string in, out;
  } cases[] = {
      {"null before loop is a value, not a null record",
       "begin\nwhile P /= null loop\nP := P.Next;\nend loop;\nend;\n",
       "begin\n   while P /= null loop\n      P := P.Next;\n   end loop;\nend;\n"},
      {"an allocator in the first declaration is not an instance",
       "function F return P is\nX : P := new T'(1);\nbegin\nreturn X;\nend F;\n",
       "function F return P is\n   X : P := new T'(1);\nbegin\n   return X;\nend F;\n"},
      {"not null in a header, the is on a line of its own",
       "function F\n(X : T) return not null access T\nis\nbegin\nreturn null;\nend F;\n",
       "function F\n(X : T) return not null access T\n   is\nbegin\n   return null;\nend F;\n"},
      {"an expression function after a comment",
       "function F return T is -- the rule\n(X + 1);\nX : T;\n",
       "function F return T is -- the rule\n(X + 1);\nX : T;\n"},
      {"aspects of a subprogram body, parameters split by semicolons",
       "procedure P (A : T; B : T)\nwith Pre => A or else B\nis\nbegin\nnull;\nend P;\n",
       "procedure P (A : T; B : T)\nwith Pre => A or else B\n   is\nbegin\n   null;\nend P;\n"},
      {"aspects of a declaration end at its semicolon",
       "procedure P with Inline;\nX : T;\nprocedure Q is\nbegin\nnull;\nend Q;\n",
       "procedure P with Inline;\nX : T;\nprocedure Q is\nbegin\n   null;\nend Q;\n"},
      {"a task with interfaces has its entries after the with",
       "task type T is new I with\nentry E;\nend T;\ntask body B is separate;\nX : T;\n",
       "task type T is new I with\n   entry E;\nend T;\ntask body B is separate;\nX : T;\n"},
      {"a formal derived type with a private extension is no formal subprogram",
       "generic\ntype D is new B with private;\npackage G is\nX : D;\nend G;\n",
       "generic\n   type D is new B with private;\npackage G is\n   X : D;\nend G;\n"},
      {"a keyword of 12 letters is one, a longer identifier is not",
       "type S is Synchronized interface; Synchronizer : S;\n",
       "type S is synchronized interface; Synchronizer : S;\n"},
  };
  const Configuration cnf = testing::dist_configuration();
  // Synchronized and Synchronizer share their first 11 letters, so the last row passes only if the
  // twelfth letter is compared too: the keyword loses its capital and the identifier keeps it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormatResult result;
    EXPECT_EQ(testing::format_text(cnf, c.in, &result), c.out);
    // Catches a misread word even where the text looks right: if loop after null opened no block,
    // its end loop would close one that is not its own, and parse_block() clears the flag for a
    // block end that nothing opened.
    EXPECT_TRUE(result.structure_ok);
    // The lone "is" keeps its 3 blanks on this pass too, since the indentation is worked out
    // afresh and not taken from the source.
    EXPECT_EQ(testing::format_text(cnf, c.out), c.out);
  }
}

}  // namespace
}  // namespace sorel
