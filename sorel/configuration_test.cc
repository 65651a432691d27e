/*
 * Builds configuration texts in memory, parses them and checks the header fields, keyword lookups
 * and error codes that result. Most tests go from cnf_file through parsed to find or find_long,
 * while those for bad input look at the result variant directly. The search tests put the same
 * kind of text into a fake file system and vary the environment. The last test checks the
 * distributed configuration, including the word order that the binary search in find depends on.
 */
#include "sorel/configuration.h"

#include <gtest/gtest.h>

#include "dos/environment.h"
#include "dos/files.h"
#include "sorel/test_support.h"

namespace sorel {
namespace {

// A file with the fixed head and the given keyword lines; `modes` are the
// five case-mode lines.
std::string cnf_file(const std::string& keyword_lines,
                     const std::string& modes = "0\r\n1\r\n4\r\n3\r\n2\r\n") {
  // The two empty lines are skipped before the heading is taken. The long title, the word after
  // the extension and the note after -3 check that the remainder of a header line is dropped.
  return "\r\n\r\nHeading\r\nComment line\r\n Test title that is too long\r\n"
         ".adb      extension\r\n  -3 indent\r\n" +
         modes + keyword_lines;
}

// EXPECT_TRUE records a failure but goes on, so for an error result std::get throws and the caller
// gets no configuration to inspect.
Configuration parsed(const std::string& text) {
  auto result = parse_configuration(text);
  EXPECT_TRUE(std::holds_alternative<Configuration>(result));
  return std::get<Configuration>(result);
}

// The title is cut after 20 characters, in the middle of "is too long", and the extension after 8.
// The five modes all differ, so a value stored in the wrong slot would show.
TEST(SorelConfigurationTest, ReadsHeadFieldsAndModes) {
  const Configuration cnf = parsed(cnf_file("end        14 0\r\n"));
  EXPECT_EQ(cnf.cnf_title, " Test title that is ");
  EXPECT_EQ(cnf.default_ext, ".adb    ");
  EXPECT_EQ(cnf.indent_step, -3);
  EXPECT_EQ(cnf.case_modes[keyword_case], CaseMode::lower);
  EXPECT_EQ(cnf.case_modes[special_case], CaseMode::upper);
  EXPECT_EQ(cnf.case_modes[identifier_case], CaseMode::capitalised_parts);
  EXPECT_EQ(cnf.case_modes[string_case], CaseMode::unchanged);
  EXPECT_EQ(cnf.case_modes[comment_case], CaseMode::capitalised);
}

TEST(SorelConfigurationTest, KeywordLinesGiveCategoriesAndClasses) {
  // Words fill the first 11 characters and are listed in ascending order, as find needs. Codes 1
  // to 23 give a category one lower, so 14 becomes 13, but 24 stays 24. Only class flag 2 makes a
  // word special, not 1. The flag of "when" stands on the next line because integers are looked
  // for across line ends.
  const Configuration cnf = parsed(cnf_file(
      "begin       1 0\r\n"
      ". a note between keyword lines\r\n"
      "end        14 0   the rest of the line is free\r\n"
      "\r\n"
      "or         24 1\r\n"
      "then        0 2\r\n"
      "when       23\r\n  0\r\n"));
  struct Expected {
    const char* word;
    int category;
    bool special;
  };
  const Expected expected[] = {
      {"begin", 0, false}, {"end", 13, false}, {"or", 24, false},
      {"then", kNoCategory, true}, {"when", 22, false}};
  ASSERT_EQ(cnf.keyword_table.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.word);
    const Keyword* keyword = cnf.find(make_word(e.word));
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->category, e.category);
    EXPECT_EQ(keyword->special, e.special);
  }
  // The three absent words make the search run out in different places: "else" between "begin" and
  // "end", "a" before the first word and "zzz" after the last.
  EXPECT_EQ(cnf.find(make_word("else")), nullptr);
  EXPECT_EQ(cnf.find(make_word("a")), nullptr);
  EXPECT_EQ(cnf.find(make_word("zzz")), nullptr);
}

TEST(SorelConfigurationTest, BadFilesGiveTheirErrors) {
  std::string many;
  // The names k1000 to k1200 are distinct and ascending, one more than kMaxKeywords. The first 200
  // are stored and the last is refused.
  for (int i = 0; i < 201; ++i) many += "k" + std::to_string(1000 + i) + "       0 1\r\n";
  // A number that reads well but is out of range is improper: mode 5, or code 128, which becomes
  // 28 once 100 is taken off. A number that cannot be read is unreadable: 14x, 40000, or a class
  // flag still missing when the search for it reaches the end of the text.
  struct Case {
    const char* what;
    std::string text;
    ConfigurationError error;
  } cases[] = {
      {"case mode 5", cnf_file("", "0\r\n1\r\n5\r\n3\r\n3\r\n"), ConfigurationError::improper},
      {"case mode -1", cnf_file("", "-1\r\n1\r\n2\r\n3\r\n3\r\n"), ConfigurationError::improper},
      {"category 28", cnf_file("end        28 0\r\n"), ConfigurationError::improper},
      {"category 99", cnf_file("end        99 0\r\n"), ConfigurationError::improper},
      {"category 128", cnf_file("end       128 0\r\n"), ConfigurationError::improper},
      {"category -1", cnf_file("end        -1 0\r\n"), ConfigurationError::improper},
      {"a long word without codes", cnf_file("synchronized\r\n"), ConfigurationError::unreadable},
      {"201 keywords", cnf_file(many), ConfigurationError::improper},
      {"letters for a number", cnf_file("", "0\r\nx\r\n2\r\n3\r\n3\r\n"),
       ConfigurationError::unreadable},
      {"number running into text", cnf_file("end        14x 0\r\n"), ConfigurationError::unreadable},
      {"class flag missing", cnf_file("end        14\r\n"), ConfigurationError::unreadable},
      {"file ends in the head", "Heading\r\nComment\r\nTitle\r\n.ada\r\n3\r\n0\r\n",
       ConfigurationError::unreadable},
      {"number beyond 16 bits", cnf_file("", "0\r\n1\r\n40000\r\n3\r\n3\r\n"),
       ConfigurationError::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = parse_configuration(c.text);
    // A successful parse ends the test here, before std::get could throw on the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<ConfigurationError>(result));
    EXPECT_EQ(std::get<ConfigurationError>(result), c.error);
  }
  EXPECT_EQ(message(ConfigurationError::not_found), " Configuration file SOREL.CNF not found");
  EXPECT_EQ(message(ConfigurationError::improper), " Improper SOREL.CNF file");
  EXPECT_EQ(message(ConfigurationError::unreadable), " Unhandled exception");
}

TEST(SorelConfigurationTest, CodesForAda2005AndLaterGiveTraits) {
  // Every code a file may use, with what it gives; codes 25 and over were
  // refused before, so no older file changes its meaning.
  struct Case {
    int code;
    int category;
    uint8_t traits;
  } cases[] = {
      {0, kNoCategory, 0},
      {1, 0, 0},
      {23, 22, 0},
      {24, 24, 0},
      {25, 24, trait_aspects},
      {26, 15, trait_null_record},
      {27, 14, trait_expression_body},
      {100, kNoCategory, trait_outside_parentheses},
      {103, 2, trait_outside_parentheses},
      {124, 24, trait_outside_parentheses},
      {125, 24, trait_outside_parentheses | trait_aspects},
      {127, 14, trait_outside_parentheses | trait_expression_body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = std::to_string(c.code);
    // Padding right-aligns the code so that it ends at character 14. A three-digit code such as
    // 127 then starts at index 11, directly after the word field, and a single digit at index 13,
    // so no digit is taken into the word.
    const Configuration cnf =
        parsed(cnf_file("word" + std::string(10 - code.size(), ' ') + code + " 2\r\n"));
    const Keyword* keyword = cnf.find(make_word("word"));
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->category, c.category);
    EXPECT_EQ(keyword->traits, c.traits);
    EXPECT_TRUE(keyword->special);
  }
  // These are refused on both sides of the offset of 100: 128 and 200 leave 28 and 100, which have
  // no meaning either.
  for (int code : {-1, 28, 99, 128, 200}) EXPECT_FALSE(meaning_of_code(code)) << code;
}

TEST(SorelConfigurationTest, KeywordsLongerThanTheTableAreWrittenWhole) {
  // A digit after 11 characters starts the code, so 5 gives category 4. A letter there continues
  // the word: "very_long_k" goes on with "eyword_2", in which digits are allowed, and 117 gives
  // category 16 with the parentheses trait.
  const Configuration cnf = parsed(cnf_file(
      "abcdefghijk5 1\r\n"            // a digit after 11 characters: the code, as always
      "synchronized  0 2\r\n"
      "very_long_keyword_2 117 1\r\n"));
  const Keyword* digit_code = cnf.find(make_word("abcdefghijk"));
  ASSERT_NE(digit_code, nullptr);
  EXPECT_EQ(digit_code->category, 4);
  EXPECT_EQ(cnf.keyword_table.size(), 1u);

  const Keyword* synchronized = cnf.find_long("synchronized");
  ASSERT_NE(synchronized, nullptr);
  EXPECT_EQ(synchronized->category, kNoCategory);
  EXPECT_TRUE(synchronized->special);
  const Keyword* longer = cnf.find_long("very_long_keyword_2");
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(longer->category, 16);
  EXPECT_EQ(longer->traits, trait_outside_parentheses);
  EXPECT_EQ(cnf.find_long("synchronizer"), nullptr);
  // The first 11 characters of a long keyword must not match by themselves, so "synchronized"
  // leaves no entry for its cut form in keyword_table.
  EXPECT_EQ(cnf.find(make_word("synchronize")), nullptr);
}

// The limit is tested before a keyword is added, so the 200th still finds 199 stored and is
// accepted.
TEST(SorelConfigurationTest, TwoHundredKeywordsFit) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "k" + std::to_string(1000 + i) + "       0 1\r\n";
  EXPECT_EQ(parsed(cnf_file(lines)).keyword_table.size(), 200u);
}

TEST(SorelConfigurationTest, SearchTriesCurrentDirectoryThenKelThenSorel) {
  const std::string text = cnf_file("end        14 0\r\n");
  // A KEL that is not empty settles the directory, so SOREL is not tried even when the file is
  // missing under KEL. The value goes directly before the name: "kel" without a backslash gives
  // "kelsorel.cnf", which does not exist.
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::map<std::string, std::string> env;
    bool found;
  } cases[] = {
      {"current directory first", {"sorel.cnf", "kel\\sorel.cnf"}, {{"KEL", "kel\\"}}, true},
      {"through KEL", {"kel\\sorel.cnf"}, {{"KEL", "kel\\"}, {"SOREL", "x\\"}}, true},
      {"through SOREL without KEL", {"s\\sorel.cnf"}, {{"SOREL", "s\\"}}, true},
      {"through SOREL with KEL empty", {"s\\sorel.cnf"}, {{"KEL", ""}, {"SOREL", "s\\"}}, true},
      {"KEL names a place without it", {"s\\sorel.cnf"}, {{"KEL", "kel\\"}, {"SOREL", "s\\"}},
       false},
      {"no separator is added", {"kel\\sorel.cnf"}, {{"KEL", "kel"}}, false},
      {"nowhere", {"other\\sorel.cnf"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file system and environment for each case keep files and variables of earlier cases
    // from being found.
    dos::FakeFileSystem fs;
    for (const std::string& file : c.files) fs.put(file, text);
    dos::FakeEnvironment env;
    for (const auto& [name, value] : c.env) env.set(name, value);
    auto result = load_formatter_configuration(fs, env);
    if (c.found) {
      EXPECT_TRUE(std::holds_alternative<Configuration>(result));
    } else {
      ASSERT_TRUE(std::holds_alternative<ConfigurationError>(result));
      EXPECT_EQ(std::get<ConfigurationError>(result), ConfigurationError::not_found);
    }
  }
}

// The file exists where KEL points, yet a name other than "sorel.cnf" gets the result of the first
// open and no search.
TEST(SorelConfigurationTest, OnlySorelCnfIsSearchedFor) {
  dos::FakeFileSystem fs;
  fs.put("kel\\other.cnf", "x");
  dos::FakeEnvironment env({{"KEL", "kel\\"}});
  EXPECT_FALSE(open_with_search(fs, env, "other.cnf").ok());
}

TEST(SorelConfigurationTest, TheKitsFileMapsEveryReservedWordUpToAda2022) {
  const Configuration cnf = testing::dist_configuration();
  const char* reserved[] = {
      "abort", "abs", "abstract", "accept", "access", "aliased", "all", "and", "array", "at",
      "begin", "body", "case", "constant", "declare", "delay", "delta", "digits", "do", "else",
      "elsif", "end", "entry", "exception", "exit", "for", "function", "generic", "goto", "if",
      "in", "interface", "is", "limited", "loop", "mod", "new", "not", "null", "of", "or",
      "others", "out", "overriding", "package", "parallel", "pragma", "private", "procedure",
      "protected", "raise", "range", "record", "rem", "renames", "requeue", "return", "reverse",
      "select", "separate", "some", "subtype", "tagged", "task", "terminate", "then", "type",
      "until", "use", "when", "while", "with", "xor"};
  // Equal sizes, together with a successful lookup of each listed word, rule out additional table
  // entries. "synchronized" has 12 letters, so it is not in this list and is checked in
  // long_keywords.
  EXPECT_EQ(cnf.keyword_table.size(), std::size(reserved));
  for (const char* word : reserved) EXPECT_NE(cnf.find(make_word(word)), nullptr) << word;
  ASSERT_EQ(cnf.long_keywords.size(), 1u);
  EXPECT_NE(cnf.find_long("synchronized"), nullptr);
  // A word out of order could be missed by the binary search in find. The strict comparison also
  // rules out duplicates.
  for (size_t i = 1; i < cnf.keyword_table.size(); ++i) {
    EXPECT_LT(cnf.keyword_table[i - 1].word, cnf.keyword_table[i].word) << i;
  }
  EXPECT_EQ(cnf.cnf_title, " for Korvex Ada 95  ");
  EXPECT_EQ(cnf.default_ext, ".ada    ");
  EXPECT_EQ(cnf.indent_step, 3);
}

}  // namespace
}  // namespace sorel
