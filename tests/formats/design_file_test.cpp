#include "formats/design_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace firtree::formats {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string ErrorOf(std::string_view text) {
  try {
    ParseDesignFile(text, "opt.toml");
  } catch (const DesignFileError& error) {
    return error.what();
  }
  return "(read without an error)";
}

TEST(DesignFile, ReadsEveryTableWithLinesInTheFilesOrder) {
  const DesignFile design = ParseDesignFile(
      "# a stage's root\n"
      "[design]\n"
      "title = \"Stage 5\"\n"
      "author = \"R. Ivanova\"\n"
      "decimal_mark = \",\"\n"
      "\n"
      "[inputs]\n"
      "n = 3000\n"
      "B2 = \"150 mm\"\n"
      "a = 0.0314400521563371\n"
      "Rho = 7_850.0  # steel\n"
      "Nz = 0x10\n"
      "[allowables]\n"
      "section = \"89 MPa\"\n"
      "ToothBending = 1.5e8\n"
      "[tolerances]\n"
      "e1 = \"0,0001\"\n"
      "[vary]\n"
      "B2 = \"0,12:0,2\"\n",
      "opt.toml");
  EXPECT_EQ(design.header.title, "Stage 5");
  EXPECT_EQ(design.header.author, "R. Ivanova");
  EXPECT_EQ(design.header.project, "");
  EXPECT_EQ(design.header.decimalMark, ",");
  struct Expected {
    std::string key, text;
    long line;
  };
  auto check = [](const std::vector<DesignEntry>& entries, const std::vector<Expected>& expected) {
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(expected[i].key);
      EXPECT_EQ(entries[i].key, expected[i].key);
      EXPECT_EQ(entries[i].text, expected[i].text);
      EXPECT_EQ(entries[i].line, expected[i].line);
    }
  };
  // A number's text is the file's, digit separators left out; a whole number
  // in another base is written in decimal digits.
  check(design.inputs, {{"n", "3000", 8},
                        {"B2", "150 mm", 9},
                        {"a", "0.0314400521563371", 10},
                        {"Rho", "7850.0", 11},
                        {"Nz", "16", 12}});
  check(design.allowables, {{"section", "89 MPa", 14}, {"ToothBending", "1.5e8", 15}});
  check(design.tolerances, {{"e1", "0,0001", 17}});
  check(design.vary, {{"B2", "0,12:0,2", 19}});
}

TEST(DesignFile, NumberTextIsTakenWhereItStandsAfterOtherCharacters) {
  const DesignFile design =
      ParseDesignFile("inputs = { \"Längе\" = 1.25, B2 = -2.5E-3 }\n", "inline.toml");
  ASSERT_EQ(design.inputs.size(), 2u);
  EXPECT_EQ(design.inputs[0].text, "1.25");
  EXPECT_EQ(design.inputs[1].text, "-2.5E-3");
}

TEST(DesignFile, MalformedFilesNameFileLineAndKey) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"unknown key of [design]", "[design]\ntitle = \"x\"\nstage = \"5\"\n",
       "opt.toml:3: [design] stage: unknown key (title, project, part, revision, author, "
       "decimal_mark)"},
      {"unknown table", "[inputs]\nB2 = 1\n\n[input]\nB2 = 2\n",
       "opt.toml:4: [input]: unknown table (the tables are [design], [inputs], [allowables], "
       "[tolerances] and [vary])"},
      {"key outside a table", "B2 = 0.15\n",
       "opt.toml:1: B2: unknown key (the tables are [design], [inputs], [allowables], "
       "[tolerances] and [vary])"},
      {"wrong type in [inputs]", "[inputs]\nB2 = [0.15]\n",
       "opt.toml:2: [inputs] B2: a text or a number, not an array"},
      {"a table in [inputs]", "[inputs]\nB2 = { value = 1 }\n",
       "opt.toml:2: [inputs] B2: a text or a number, not a table"},
      {"wrong type in [design]", "[design]\nrevision = 3\n",
       "opt.toml:2: [design] revision: a text, not a number"},
      {"number in [vary]", "[vary]\nB2 = 0.1\n",
       "opt.toml:2: [vary] B2: a text such as \"0.1:0.2\", not a number"},
      {"boolean", "[allowables]\nsection = true\n",
       "opt.toml:2: [allowables] section: a text or a number, not a true or false"},
      {"no number: inf", "[inputs]\n\nB2 = inf\n",
       "opt.toml:3: [inputs] B2: a number a design can have, not inf"},
      {"no number: nan", "[inputs]\nB2 = -nan\n",
       "opt.toml:2: [inputs] B2: a number a design can have, not -nan"},
      {"decimal mark", "[design]\ndecimal_mark = \";\"\n",
       "opt.toml:2: [design] decimal_mark: \".\" or \",\", not \";\""},
      {"a table not a table", "design = \"x\"\n",
       "opt.toml:1: design: a table [design], not a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.text), c.message);
  }
}

TEST(DesignFile, TomlSyntaxErrorsNameLineAndColumn) {
  const struct {
    const char* text;
    const char* place;
  } cases[] = {
      {"[inputs]\nB2 = 0.15mm\n", "opt.toml:2:"},
      {"[inputs]\nB2 = \"0.15\n", "opt.toml:2:"},
      {"[inputs]\nB2 = 1\nB2 = 2\n", "opt.toml:3:"},
      {"[inputs\n", "opt.toml:1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string message = ErrorOf(c.text);
    EXPECT_THAT(message, StartsWith(c.place));
    EXPECT_THAT(message, HasSubstr(": not TOML: "));
  }
}

TEST(DesignFile, MissingFileIsNamed) {
  try {
    ReadDesignFile("/nonexistent/opt.toml");
    FAIL() << "read";
  } catch (const DesignFileError& error) {
    EXPECT_STREQ(error.what(),
                 "/nonexistent/opt.toml: cannot be opened: No such file or directory");
  }
}

TEST(DesignFile, WrittenFileReadsBackAndReplacesTheOldOneWhole) {
  firtree::testing::ScratchDirectory scratch;
  DesignFile design;
  design.header.title = "Stage \"5\"\tblade";
  design.header.part = "TB-5-001";
  design.inputs = {{"B2", "0.15", 0, 0}, {"a", "0.0314400521563371", 0, 0}};
  design.allowables = {{"SectionTotal", "89000000", 0, 0}};
  { std::ofstream("opt.toml") << "old"; }
  ASSERT_EQ(WriteDesignFile("opt.toml", design), "");
  std::ostringstream written;
  written << std::ifstream("opt.toml").rdbuf();
  EXPECT_EQ(written.str(),
            "[design]\n"
            "title = \"Stage \\\"5\\\"\\tblade\"\n"
            "part = \"TB-5-001\"\n"
            "decimal_mark = \".\"\n"
            "\n[inputs]\nB2 = \"0.15\"\na = \"0.0314400521563371\"\n"
            "\n[allowables]\nSectionTotal = \"89000000\"\n");
  const DesignFile back = ReadDesignFile("opt.toml");
  EXPECT_EQ(back.header.title, design.header.title);
  ASSERT_EQ(back.inputs.size(), 2u);
  EXPECT_EQ(back.inputs[1].text, "0.0314400521563371");
  // Nothing else is left in the folder.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST(DesignFile, WriteIntoAFolderThatIsNotThereSaysWhy) {
  EXPECT_EQ(WriteDesignFile("/nonexistent/folder/opt.toml", DesignFile{}),
            "No such file or directory");
}

TEST(DesignFile, ValueTextInUnitMovesThePointOfTheShortestDigits) {
  const struct {
    double value;
    int powerOfTen;
    char mark;
    const char* text;
  } cases[] = {
      {0.180392535715618, -3, '.', "180.392535715618"},
      {0.15, -3, '.', "150"},
      {0.15, -2, ',', "15"},
      {89e6, 6, '.', "89"},
      {7850, 3, ',', "7,85"},
      {5e-4, -3, '.', "0.5"},
      {5e-4, 0, '.', "0.0005"},
      {-2.5e-3, -3, '.', "-2.5"},
      {0.0, -3, '.', "0"},
      {1.5e-30, -3, '.', "1.5E-27"},
      {1e21, 6, '.', "1000000000000000"},
      {1.7976931348623157e308, 6, '.', "1.7976931348623157E302"},
      {4.9406564584124654e-324, -3, '.', "5E-321"},
      {123456789012345678.0, 0, '.', "123456789012345680"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ValueTextInUnit(c.value, c.powerOfTen, c.mark), c.text);
  }
}

}  // namespace
}  // namespace firtree::formats
