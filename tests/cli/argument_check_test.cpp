// The checks of option values: what they let through, and the messages of
// the ones they refuse, as the command line writes them.
#include "cli/argument_check.h"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/visible_text.h"

namespace firtree::cli {
namespace {

// Runs one option with the check through CLI11; returns the message of the
// refusal, or "" when the value was taken.
std::string Refusal(const CLI::Validator& check, const std::string& value) {
  CLI::App app;
  std::string taken;
  app.add_option("--count", taken)->check(check);
  std::vector<std::string> args{value, "--count"};  // CLI11 takes them from the back
  TakeRefusedValue();
  try {
    app.parse(args);
  } catch (const CLI::ValidationError&) {
    const std::string message = TakeRefusedValue();
    EXPECT_NE(message, "");
    return message;
  }
  EXPECT_EQ(taken, value);
  return {};
}

TEST(CountCheckTest, TakesDecimalDigitsWithinTheRangeOnly) {
  const CLI::Validator check = CountCheck("--count", 1, 1024);
  const std::string refused = "--count takes a whole number from 1 to 1024, got ";
  const struct {
    const char* value;
    std::string message;
  } cases[] = {
      {"1", ""},
      {"1024", ""},
      {"0016", ""},
      {"0", refused + "\"0\""},
      {"1025", refused + "\"1025\""},
      {"0x10", refused + "\"0x10\""},
      {"0b11", refused + "\"0b11\""},
      {"1e3", refused + "\"1e3\""},
      {"+4", refused + "\"+4\""},
      {"-4", refused + "\"-4\""},
      {" 4", refused + "\" 4\""},
      {"4 ", refused + "\"4 \""},
      {"", refused + "\"\""},
      {"18446744073709551616", refused + "\"18446744073709551616\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Refusal(check, c.value), c.message);
  }
  // Past the range but within the limit: left for a later check to name.
  EXPECT_EQ(Refusal(CountCheck("--count", 0, 1000, 1 << 30), "5000"), "");
  EXPECT_NE(Refusal(CountCheck("--count", 0, 1000, 1 << 30), "5000x"), "");
}

TEST(HouseCheckTest, NamesTheOptionUnlessTheMessageDoes) {
  const struct {
    const char* problem;
    std::string message;
  } cases[] = {
      {"the decimal mark must be one character", "--count: the decimal mark must be one character"},
      {"expected NAME=FROM:TO:COUNT for --count", "expected NAME=FROM:TO:COUNT for --count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    const std::string problem = c.problem;
    EXPECT_EQ(
        Refusal(HouseCheck("--count", [problem](const std::string&) { return problem; }), "v"),
        c.message);
  }
  EXPECT_EQ(Refusal(ChoiceCheck("--count", {"text", "csv", "json"}), "csv"), "");
  EXPECT_EQ(Refusal(ChoiceCheck("--count", {"text", "csv", "json"}), "xml"),
            "--count takes text, csv or json, got \"xml\"");
}

// A refused value is quoted as formats::VisibleText shows it: its control
// characters escaped and, when long, cut between its first and last bytes
// with the cut marked, so that a message stays one short line.
TEST(ChoiceCheckTest, QuotesTheRefusedValueVisiblyAndCutWhenLong) {
  using formats::kQuotedHead;
  using formats::kQuotedMost;
  using formats::kQuotedTail;
  const std::string refused = "--count takes text, csv or json, got ";
  const struct {
    const char* name;
    std::string value;
    std::string quoted;
  } cases[] = {
      {"control characters", "a\x1b[2Jb", "a\\x1b[2Jb"},
      {"as long as a whole one", std::string(kQuotedMost, 'x'), std::string(kQuotedMost, 'x')},
      {"one byte over", std::string(kQuotedMost + 1, 'x'),
       std::string(kQuotedHead, 'x') + "\u2026[21 bytes cut]\u2026" +
           std::string(kQuotedTail, 'x')},
      {"control characters cut", std::string(30000, '\x01'),
       [] {
         std::string head, tail;
         for (std::size_t i = 0; i < kQuotedHead; ++i) head += "\\x01";
         for (std::size_t i = 0; i < kQuotedTail; ++i) tail += "\\x01";
         return head + "\u2026[29700 bytes cut]\u2026" + tail;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(ChoiceCheck("--count", {"text", "csv", "json"}), c.value),
              refused + "\"" + c.quoted + "\"");
  }
}

}  // namespace
}  // namespace firtree::cli
