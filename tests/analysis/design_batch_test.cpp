/*
 * Compares several roads to the same root calculation and asks for equal bits, not close values.
 * CalculateDesign is held against the throwing CalculateRootStresses, and its outcomes then serve
 * as the expected ones for CalculateMany on different thread counts and under another
 * floating-point mode. The header tests cover MapColumns, whose ColumnMap tells TextRowCalculator
 * which column feeds which input, and NearestInputName, which suggests an input for a misspelt
 * name. The row tests calculate text rows in groups and compare them with each row alone, or with
 * a run that also collects broken root conditions.
 */
#include "analysis/design_batch.h"
#include "analysis/text_rows.h"

#include <fpu_control.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/design_texts.h"
#include "analysis/root_conditions.h"
#include "calc/errors.h"
#include "calc/fields.h"

namespace firtree::analysis {
namespace {

// The remainder of i by 7 chooses the failure: 3, 5 and 6 give a design that fails, the other four
// one that differs from the defaults in B2 and n alone. Those two repeat after 97 and 13 designs,
// so neighbours differ and an outcome stored in the wrong place can be noticed. Design 10 has B2 =
// 0.11, n = 3010 and, as 10 % 7 is 3, e1 = 0.
std::vector<RootInputs> MixedDesigns(std::size_t count) {
  std::vector<RootInputs> designs(count, DefaultRootInputs());
  for (std::size_t i = 0; i < count; ++i) {
    RootInputs& d = designs[i];
    d.B2 = 0.1 + 0.001 * static_cast<double>(i % 97);
    d.n = 3000 + static_cast<double>(i % 13);
    switch (i % 7) {
      case 3: d.e1 = 0; break;  // step 11 stores 0, step 29 divides by it
      case 5:
        d.B2 = 0;
        d.Cl = 0;
        d.Cb = 0;
        d.Cp = 0;
        d.Rho = 0;
        break;  // 0 / 0
      case 6:
        // Each value is a finite double by itself, so the overflow arises in a calculation step
        // and not in the input.
        d.Pu = 1e308;
        d.Ll = 1e10;
        break;  // overflow
      default: break;
    }
  }
  return designs;
}

// Compares bit patterns, not values: +0 and -0 count as different and two NaNs of the same bits as
// equal, where == would say the opposite in both cases.
bool SameBits(const RootStresses& a, const RootStresses& b) {
  for (const ResultField& f : kResultFields) {
    if (std::bit_cast<std::uint64_t>(a.*f.member) != std::bit_cast<std::uint64_t>(b.*f.member))
      return false;
  }
  return true;
}

// 21 designs hold each remainder of MixedDesigns three times, so both the return and the throw are
// reached. When the throwing calculation returns, the outcome must be a success; when it throws,
// the outcome must carry the same class name and message.
TEST(CalculateDesign, AgreesWithTheThrowingCalculation) {
  for (const RootInputs& design : MixedDesigns(21)) {
    const DesignOutcome outcome = CalculateDesign(design, CalculationMode());
    // Declared outside the try block because the handler reads it: the count of steps completed
    // before the throw is still there.
    CalculationRecord record;
    try {
      const RootStresses expected = CalculateRootStresses(design, &record);
      ASSERT_TRUE(outcome.Succeeded());
      EXPECT_TRUE(SameBits(outcome.stresses, expected));
    } catch (const EMathError& failure) {
      ASSERT_FALSE(outcome.Succeeded());
      EXPECT_EQ(FailureClassName(outcome.failure), failure.ClassName());
      EXPECT_EQ(FailureKindMessage(outcome.failure), failure.Message());
      // The step that threw does not count as completed: a division by zero in step 29 leaves 28
      // completed steps.
      EXPECT_EQ(outcome.failedStep, record.completedSteps + 1);
    }
  }
}

TEST(CalculateDesign, NamesEachFailureAndItsStep) {
  struct Case {
    const char* what;
    void (*change)(RootInputs&);
    FailureKind failure;
    int step;
  };
  // The lambdas capture nothing and so convert to the plain function pointer in Case.
  const Case cases[] = {
      {"e1 = 0 gives a zero tooth modulus", [](RootInputs& d) { d.e1 = 0; },
       FailureKind::kZeroDivide, 29},
      {"B2 = 0 with no force",
       [](RootInputs& d) {
         d.B2 = 0;
         d.Cl = d.Cb = d.Cp = d.Rho = 0;
       },
       FailureKind::kInvalidOp, 7},
      {"a huge steam force",
       [](RootInputs& d) {
         d.Pu = 1e308;
         d.Ll = 1e10;
       },
       FailureKind::kOverflow, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RootInputs design = DefaultRootInputs();
    c.change(design);
    const DesignOutcome outcome = CalculateDesign(design, CalculationMode());
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.failedStep, c.step);
    // -1 stands for no input: these designs fail in a step, not in the reading of a value.
    EXPECT_EQ(outcome.failedInput, -1);
  }
}

// 1001 is 143 times 7, so each kind of design appears 143 times, while 2, 3 or 8 threads cannot
// share the designs evenly. The expected outcomes are calculated one design at a time on the
// test's own thread.
TEST(CalculateMany, GivesTheSameOutcomesOnAnyNumberOfThreads) {
  const std::vector<RootInputs> designs = MixedDesigns(1001);
  std::vector<DesignOutcome> expected(designs.size());
  for (std::size_t i = 0; i < designs.size(); ++i)
    expected[i] = CalculateDesign(designs[i], CalculationMode());
  for (unsigned jobs : {1u, 2u, 3u, 8u, 0u}) {
    SCOPED_TRACE(jobs);
    std::vector<DesignOutcome> outcomes(designs.size());
    CalculateMany(designs, outcomes, jobs);
    for (std::size_t i = 0; i < designs.size(); ++i) {
      ASSERT_EQ(outcomes[i].failure, expected[i].failure) << "design " << i;
      ASSERT_EQ(outcomes[i].failedStep, expected[i].failedStep) << "design " << i;
      if (expected[i].Succeeded()) {
        ASSERT_TRUE(SameBits(outcomes[i].stresses, expected[i].stresses)) << "design " << i;
      }
    }
  }
}

// No designs at all is a valid request, even with four jobs. Two designs with room for one outcome
// are refused by an exception, since outcome i belongs to design i.
TEST(CalculateMany, TakesEmptyAndMismatchedSpans) {
  std::vector<RootInputs> none;
  std::vector<DesignOutcome> noOutcomes;
  EXPECT_NO_THROW(CalculateMany(none, noOutcomes, 4));
  std::vector<RootInputs> two(2, DefaultRootInputs());
  std::vector<DesignOutcome> one(1);
  EXPECT_THROW(CalculateMany(two, one, 1), std::invalid_argument);
}

// The x87 control word holds a thread's rounding direction and precision. Masking with
// _FPU_RC_ZERO and _FPU_EXTENDED clears both bits of each field before the new ones are set:
// 0x037F becomes 0x007F and then 0x0A7F. The calculations must neither change this word for the
// caller nor let it change their results.
TEST(CalculateMany, LeavesTheCallersModeAsItWas) {
  fpu_control_t before;
  _FPU_GETCW(before);
  // A caller that rounds upwards at double precision.
  fpu_control_t odd = (before & ~(_FPU_RC_ZERO | _FPU_EXTENDED)) | _FPU_RC_UP | _FPU_DOUBLE;
  _FPU_SETCW(odd);
  std::vector<RootInputs> designs(4, DefaultRootInputs());
  std::vector<DesignOutcome> outcomes(designs.size());
  CalculateMany(designs, outcomes, 2);
  const DesignOutcome single = CalculateDesign(designs[0], CalculationMode());
  fpu_control_t after;
  _FPU_GETCW(after);
  // The old word returns before an expectation runs, so that gtest works in the usual mode; the
  // word under test has already been read into after.
  _FPU_SETCW(before);
  EXPECT_EQ(after, odd);
  _FPU_SETCW(before);
  // Calculated under the original word, unlike single and outcomes, so equal bits show that the
  // caller's rounding had no influence.
  const DesignOutcome reference = CalculateDesign(designs[0], CalculationMode());
  EXPECT_TRUE(SameBits(single.stresses, reference.stresses));
  for (const DesignOutcome& o : outcomes) EXPECT_TRUE(SameBits(o.stresses, reference.stresses));
}

TEST(ResolveJobs, TakesAPositiveCountAsItIs) {
  EXPECT_EQ(ResolveJobs(3), 3u);
  EXPECT_GE(ResolveJobs(0), 1u);
}

// column is the zero-based place of the column at fault, and firstColumn the place where a
// repeated name stood before: e1, Rho, e1 gives 2 and 0. Case matters, so rho is unknown although
// Rho is an input.
TEST(MapColumns, NamesTheFirstProblemColumn) {
  const struct {
    std::vector<std::string_view> names;
    HeaderProblem problem;
    std::size_t column, firstColumn;
  } cases[] = {
      {{"e1", "Rho"}, HeaderProblem::kNone, 0, 0},
      {{"Rho", ""}, HeaderProblem::kEmptyName, 1, 0},
      {{"Rho", "rho"}, HeaderProblem::kUnknownName, 1, 0},
      {{"e1", "Rho", "e1"}, HeaderProblem::kRepeatedName, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.size());
    ColumnMap map;
    const HeaderCheck check = MapColumns(c.names, map);
    EXPECT_EQ(check.problem, c.problem);
    EXPECT_EQ(check.column, c.column);
    EXPECT_EQ(check.firstColumn, c.firstColumn);
  }
}

// A kept name is a column passed through: it maps to no input and counts
// among the columns; a kept name given twice in the header is repeated.
TEST(MapColumns, KeptNamesAreColumnsOfNoInput) {
  const std::vector<std::string> keep{"Design", "Stage"};
  const struct {
    std::vector<std::string_view> names;
    HeaderProblem problem;
    std::size_t column, firstColumn;
    // Places in the order of the header, not of keep: Stage at 0 comes before Design at 2, though
    // keep names Design first.
    std::vector<std::size_t> kept;
    std::size_t rho;  // Rho's column
  } cases[] = {
      {{"Rho", "Design", "e1"}, HeaderProblem::kNone, 0, 0, {1}, 0},
      {{"Stage", "Rho", "Design"}, HeaderProblem::kNone, 0, 0, {0, 2}, 1},
      {{"Design"}, HeaderProblem::kNone, 0, 0, {0}, kNoColumn},
      {{"Rho", "design"}, HeaderProblem::kUnknownName, 1, 0, {}, 0},
      {{"Design", "Rho", "Design"}, HeaderProblem::kRepeatedName, 2, 0, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.names.back()) + " of " + std::to_string(c.names.size()));
    ColumnMap map;
    const HeaderCheck check = MapColumns(c.names, map, keep);
    EXPECT_EQ(check.problem, c.problem);
    EXPECT_EQ(check.column, c.column);
    EXPECT_EQ(check.firstColumn, c.firstColumn);
    // The map is examined only for an accepted header; the kept and rho values listed with a
    // refused one are not compared.
    if (c.problem != HeaderProblem::kNone) continue;
    EXPECT_EQ(map.kept, c.kept);
    EXPECT_EQ(map.columns, c.names.size());
    // columnOf is indexed by input, not by column, and an input the header does not name holds
    // kNoColumn.
    EXPECT_EQ(map.columnOf[IndexOf(*FindInputField("Rho"))], c.rho);
  }
}

// Case costs nothing and a swap of neighbours one edit, but the edits must stay below the length
// of the name suggested: two from "oRh" to the three letters of "Rho" pass, two from "ID" to the
// two of "B2" do not. An empty result means no suggestion.
TEST(NearestInputName, SuggestsAnInputOnlyWhenOneIsNear) {
  const struct {
    std::string_view name, nearest;
  } cases[] = {
      {"b2", "B2"},        // another case first
      {"RHO", "Rho"},      //
      {"alpha", "Alpha"},  //
      {"LL", "Ll"},        // "L" and "L1" are one edit away, "Ll" none
      {"Rh", "Rho"},       // one deleted
      {"Rhoo", "Rho"},     // one added
      {"oRh", "Rho"},      // two edits
      {"Apha", "Alpha"},   // one deleted
      {"Aplha", "Alpha"},  // neighbours swapped: one edit
      {"e3", "e1"},        // the first of equals in read order
      {"Gapp", "Gap"},     //
      {"Design", ""},      // nothing near
      {"ID", ""},          // two edits, but as long as "B2" itself
      {"x", ""},           // one edit from "a", but as long as it
      {"Speed", ""},       //
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NearestInputName(c.name), c.nearest);
  }
}

}  // namespace
// Rows calculated side by side give what each gives alone: every pair of rows
// that calculate, fail in a step or fail to convert, in both orders, and a
// row alone; the stresses to the bit, the failure, its input, step and message.
TEST(TextRowCalculator, RowsSideBySideGiveWhatEachGivesAlone) {
  const std::vector<std::string_view> names{"e1", "Rho"};
  ColumnMap map;
  ASSERT_EQ(MapColumns(names, map).problem, HeaderProblem::kNone);
  // The third row converts but divides by zero later. The fourth has a comma where the calculator
  // expects a point, and 1e400 lies beyond the largest double, about 1.8e308.
  const std::vector<std::vector<std::string_view>> rows = {
      {"0.01", "7850"}, {"0.012", "7000"}, {"0", "7850"}, {"0,01", "7850"}, {"0.01", "1e400"}};
  const TextRowCalculator calculate(map, '.');
  const CalculationMode mode;
  // A row alone: a group of one, calculated by itself.
  const auto alone = [&](std::span<const std::string_view> row,
                         std::span<const RootInputs> base = {}) {
    std::array<DesignOutcome, 1> outcome;
    std::array<std::string, 1> message;
    const std::array<std::span<const std::string_view>, 1> one{row};
    // The empty span before the mode is the place for broken conditions; left empty, none are
    // collected.
    calculate.Calculate(one, base, {}, outcome, message, {}, mode);
    return std::pair{outcome[0], message[0]};
  };
  const auto expect_same = [](const DesignOutcome& a, const std::string& aMessage,
                              const DesignOutcome& b, const std::string& bMessage) {
    EXPECT_EQ(a.failure, b.failure);
    EXPECT_EQ(a.failedInput, b.failedInput);
    EXPECT_EQ(a.failedStep, b.failedStep);
    EXPECT_TRUE(SameBits(a.stresses, b.stresses));
    // Messages count for failures only: when b succeeded, aMessage is compared with itself and
    // passes.
    EXPECT_EQ(aMessage, b.Succeeded() ? aMessage : bMessage);
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Five rows give 25 ordered pairs, a row beside itself included, and five groups of one.
    for (std::size_t j = 0; j <= rows.size(); ++j) {  // j == size: row i alone
      SCOPED_TRACE(testing::Message() << "rows " << i << " and " << j);
      std::vector<std::span<const std::string_view>> group{rows[i]};
      if (j < rows.size()) group.push_back(rows[j]);
      std::vector<DesignOutcome> outcomes(group.size());
      std::vector<std::string> messages(group.size());
      calculate.Calculate(group, {}, {}, outcomes, messages, {}, mode);
      for (std::size_t k = 0; k < group.size(); ++k) {
        const auto [outcome, message] = alone(rows[k == 0 ? i : j]);
        expect_same(outcomes[k], messages[k], outcome, message);
      }
    }
  }
  // With bases, the inputs without a column are each row's own.
  RootInputs fiveTeeth = DefaultRootInputs();
  fiveTeeth.Nz = 5;
  const std::vector<RootInputs> bases{fiveTeeth, DefaultRootInputs()};
  const std::vector<std::span<const std::string_view>> based{rows[1], rows[2]};
  std::vector<DesignOutcome> basedOutcomes(2);
  std::vector<std::string> basedMessages(2);
  calculate.Calculate(based, bases, {}, basedOutcomes, basedMessages, {}, mode);
  for (std::size_t k = 0; k < 2; ++k) {
    const auto [outcome, message] = alone(based[k], std::span(bases).subspan(k, 1));
    expect_same(basedOutcomes[k], basedMessages[k], outcome, message);
  }
  // Without this, bases ignored both in the group and in the row alone would go unnoticed: five
  // teeth must give other stresses than the same row without a base.
  EXPECT_FALSE(SameBits(basedOutcomes[0].stresses, alone(rows[1]).first.stresses));

  std::vector<DesignOutcome> two(2);
  std::vector<std::string> one(1);
  const std::vector<std::span<const std::string_view>> pair{rows[0], rows[1]};
  // Messages need one place per row, and bases are either absent or one per row. The second call
  // has enough messages, so that the single base is its only mismatch.
  EXPECT_THROW(calculate.Calculate(pair, {}, {}, two, one, {}, mode), std::invalid_argument);
  const std::vector<RootInputs> oneBase(1, DefaultRootInputs());
  std::vector<std::string> twoMessages(2);
  EXPECT_THROW(calculate.Calculate(pair, oneBase, {}, two, twoMessages, {}, mode),
               std::invalid_argument);
}

// Rows whose root conditions are judged take the recording calculation, one
// row at a time, instead of the side-by-side road: the outcomes and messages
// must be the same bits, and the conditions those CheckDesign finds for the
// converted design. Seeded rows around the worked example, many beyond the
// roots, some failing or not converting.
TEST(TextRowCalculator, JudgedRowsGiveTheSameOutcomesAndCheckDesignsConditions) {
  // The order is relied on below, where rows are spoilt by place: 0 is Nz, 1 is B2 and 8 is e1.
  const std::vector<std::string_view> names{"Nz", "B2", "a",  "Alpha", "S", "d",
                                            "L",  "L1", "e1", "e2",    "R", "Gap"};
  ColumnMap map;
  ASSERT_EQ(MapColumns(names, map).problem, HeaderProblem::kNone);
  const TextRowCalculator calculate(map, '.');
  const RootInputs defaults = DefaultRootInputs();
  std::mt19937_64 random(20261231);
  std::uniform_real_distribution<double> factor(0.2, 5.0);
  std::uniform_int_distribution<int> teeth(1, 12);
  std::uniform_int_distribution<int> spoil(0, 19);
  constexpr std::size_t kRows = 2000;
  std::vector<std::vector<std::string>> texts(kRows);
  for (std::vector<std::string>& row : texts) {
    for (std::string_view name : names) {
      const InputField& field = *FindInputField(name);
      const double value = name == "Nz" ? teeth(random) : defaults.*field.member * factor(random);
      char text[32];
      // Six significant digits are kept, and the rounded text is the row's true input: both the
      // calculator and DesignOfTexts read it, never the unrounded value.
      std::snprintf(text, sizeof text, "%.6g", value);
      row.emplace_back(text);
    }
    switch (spoil(random)) {
      case 0: row[8] = "0"; break;    // e1: fails at step 29
      case 1: row[1] = "x"; break;    // B2 does not convert
      case 2: row[0] = "4.5"; break;  // Nz not whole
      default: break;
    }
  }
  const CalculationMode mode;
  std::size_t broken = 0, failed = 0;
  // Rows are taken a full group at a time with no shorter last group, so kRows must be a multiple
  // of kCalculationLanes; otherwise texts would be read past its end.
  for (std::size_t first = 0; first < kRows; first += firtree::detail::kCalculationLanes) {
    std::array<std::vector<std::string_view>, firtree::detail::kCalculationLanes> cells;
    std::vector<std::span<const std::string_view>> group;
    for (std::size_t k = 0; k < firtree::detail::kCalculationLanes; ++k) {
      // The views must be in place before the span is taken, as a later growth of cells[k] would
      // leave the span pointing at freed storage.
      cells[k].assign(texts[first + k].begin(), texts[first + k].end());
      group.emplace_back(cells[k]);
    }
    std::vector<DesignOutcome> plain(group.size()), judged(group.size());
    std::vector<std::string> plainMessages(group.size()), judgedMessages(group.size());
    std::vector<std::vector<BrokenCondition>> conditions(group.size());
    calculate.Calculate(group, {}, {}, plain, plainMessages, {}, mode);
    calculate.Calculate(group, {}, {}, judged, judgedMessages, conditions, mode);
    for (std::size_t k = 0; k < group.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "row " << first + k);
      EXPECT_EQ(judged[k].failure, plain[k].failure);
      EXPECT_EQ(judged[k].failedInput, plain[k].failedInput);
      EXPECT_EQ(judged[k].failedStep, plain[k].failedStep);
      EXPECT_TRUE(SameBits(judged[k].stresses, plain[k].stresses));
      if (!plain[k].Succeeded()) {
        EXPECT_EQ(judgedMessages[k], plainMessages[k]);
      }
      std::vector<InputAssignment> assignments;
      for (std::size_t column = 0; column < names.size(); ++column) {
        assignments.push_back({FindInputField(names[column]), texts[first + k][column]});
      }
      const TextDesign design = DesignOfTexts(assignments, '.');
      std::vector<BrokenCondition> expected;
      // A row that does not convert has no design to judge, so its list of conditions must be
      // empty. One that fails in a step did convert and is still compared with CheckDesign.
      if (design.Converted()) expected = CheckDesign(design.inputs, mode).broken;
      ASSERT_EQ(conditions[k].size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(conditions[k][i].condition, expected[i].condition);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(conditions[k][i].value),
                  std::bit_cast<std::uint64_t>(expected[i].value));
      }
      // Counts rows with at least one broken condition, not the conditions themselves.
      broken += expected.empty() ? 0 : 1;
      failed += plain[k].Succeeded() ? 0 : 1;
    }
  }
  // The rows reach both sides of the roots' boundary, and failures.
  EXPECT_GT(broken, kRows / 10);
  EXPECT_LT(broken, kRows);
  EXPECT_GT(failed, 0u);
}

}  // namespace firtree::analysis
