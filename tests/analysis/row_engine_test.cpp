#include "analysis/row_engine.h"

#include <fpu_control.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/column_rows.h"
#include "calc/errors.h"
#include "calc/fields.h"

namespace firtree::analysis {
namespace {

bool SameBits(const RootStresses& a, const RootStresses& b) {
  for (const ResultField& field : kResultFields) {
    if (std::bit_cast<std::uint64_t>(a.*field.member) !=
        std::bit_cast<std::uint64_t>(b.*field.member)) {
      return false;
    }
  }
  return true;
}

// Rows of texts, a few to a chunk so that a run has many chunks, each row
// with its base where bases are given.
class TextRows : public RowSource {
 public:
  TextRows(const std::vector<std::vector<std::string_view>>& rows,
           std::vector<RootInputs> bases = {}, std::uint32_t given = 0)
      : rows_(rows), bases_(std::move(bases)), given_(given) {}

  bool Fill(RowChunk& chunk) override {
    chunk.Clear();
    chunk.SetFirstRow(next_);
    for (std::size_t k = 0; k < 5 && next_ < rows_.size(); ++k, ++next_) {
      for (std::string_view cell : rows_[next_]) chunk.AddCell(cell);
      chunk.EndRow();
    }
    return next_ < rows_.size();
  }
  bool HasBases() const override { return !bases_.empty(); }
  std::uint32_t BaseOf(const RowChunk& chunk, std::size_t row, RootInputs& base) const override {
    base = bases_[chunk.FirstRow() + row];
    return given_;
  }

 private:
  const std::vector<std::vector<std::string_view>>& rows_;
  std::vector<RootInputs> bases_;  // a copy: the default is a temporary
  std::uint32_t given_;
  std::size_t next_ = 0;
};

// Writes each row's number, so that the order of the output shows.
class RowNumbers : public RowSink {
 public:
  void AppendRow(const DesignRow& row, std::string& out) const override {
    out += std::to_string(row.row) + (row.message.empty() ? "" : " failed") + "\n";
  }
};

struct RowResult {
  DesignOutcome outcome;
  std::string message;
};

// Runs rows through the engine: what each drained row came to, and the
// sink's output.
std::vector<RowResult> RunAll(RowSource& source, const ColumnMap& map, char mark, unsigned jobs,
                              std::string* output = nullptr) {
  std::vector<RowResult> results;
  const RowNumbers sink;
  RunRows(source, sink, {map, mark, jobs, false, true, [&](const RowChunk& chunk) {
                           for (std::size_t k = 0; k < chunk.Rows(); ++k) {
                             results.push_back({chunk.Outcome(k), std::string(chunk.Message(k))});
                           }
                           if (output != nullptr) *output += chunk.Output();
                         }});
  return results;
}

// Rows of texts: each outcome is that of the design the texts give, the
// failing input and the message of a conversion are named, the rows come out
// in order whatever the number of threads, and the caller's mode is left
// alone.
TEST(RunRows, GivesEachRowsOutcomeWithItsFailureInOrder) {
  const std::vector<std::string_view> names{"e1", "Rho"};
  ColumnMap map;
  ASSERT_EQ(MapColumns(names, map).problem, HeaderProblem::kNone);
  const struct {
    std::string_view e1, rho;
    FailureKind failure;
    std::int8_t failedInput, failedStep;
    std::string_view message;
  } cases[] = {
      {"0.01", "7850", FailureKind::kNone, -1, 0, ""},
      {"0", "7850", FailureKind::kZeroDivide, -1, 29, "Floating point division by zero"},
      {"0,01", "7850", FailureKind::kConvertError, 16, 0,
       "'0,01' is not a valid floating point value"},
      {"0.01", "1e400", FailureKind::kOverflow, 0, 0, "Floating point overflow"},
      {"", "x", FailureKind::kConvertError, 0, 0, "'x' is not a valid floating point value"},
  };
  std::vector<std::vector<std::string_view>> rows;
  for (const auto& c : cases) rows.push_back({c.e1, c.rho});
  TextRows source(rows);
  const std::vector<RowResult> one = RunAll(source, map, '.', 1);
  ASSERT_EQ(one.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].e1);
    EXPECT_EQ(one[i].outcome.failure, cases[i].failure);
    EXPECT_EQ(one[i].outcome.failedInput, cases[i].failedInput);
    EXPECT_EQ(one[i].outcome.failedStep, cases[i].failedStep);
    EXPECT_EQ(one[i].message, cases[i].message);
  }
  EXPECT_EQ(kInputFields[16].name, "e1");
  EXPECT_TRUE(SameBits(one[0].outcome.stresses,
                       CalculateDesign(DefaultRootInputs(), CalculationMode()).stresses));

  // Many rows on several threads, under a caller whose mode is not the calculation's.
  std::vector<std::vector<std::string_view>> many;
  for (int i = 0; i < 3000; ++i) many.insert(many.end(), rows.begin(), rows.end());
  fpu_control_t before;
  _FPU_GETCW(before);
  const fpu_control_t odd = (before & ~(_FPU_RC_ZERO | _FPU_EXTENDED)) | _FPU_RC_UP | _FPU_DOUBLE;
  _FPU_SETCW(odd);
  TextRows manySource(many);
  std::string output;
  const std::vector<RowResult> results = RunAll(manySource, map, '.', 4, &output);
  fpu_control_t after;
  _FPU_GETCW(after);
  _FPU_SETCW(before);
  EXPECT_EQ(after, odd);
  ASSERT_EQ(results.size(), many.size());
  std::string expectedOutput;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const RowResult& expected = one[i % std::size(cases)];
    ASSERT_EQ(results[i].outcome.failure, expected.outcome.failure) << i;
    ASSERT_TRUE(SameBits(results[i].outcome.stresses, expected.outcome.stresses)) << i;
    ASSERT_EQ(results[i].message, expected.message) << i;
    expectedOutput += std::to_string(i) + (expected.message.empty() ? "" : " failed") + "\n";
  }
  EXPECT_EQ(output, expectedOutput);

  // The 21 inputs without a column take their default values under any mark.
  const std::vector<std::vector<std::string_view>> comma{{"0,01", "7850"}};
  TextRows commaSource(comma);
  const std::vector<RowResult> withComma = RunAll(commaSource, map, ',', 1);
  ASSERT_EQ(withComma.size(), 1u);
  EXPECT_EQ(withComma[0].outcome.failure, FailureKind::kNone);
  EXPECT_TRUE(SameBits(withComma[0].outcome.stresses, one[0].outcome.stresses));
}

// With a base design per row, the inputs without a column are that row's
// values (whatever the mark), and a text column still overrides and fails as
// before; an input the source gives as a number is not read from its text.
TEST(RunRows, TakesInputsWithoutAColumnAndGivenOnesFromEachRowsBase) {
  const std::vector<std::string_view> names{"e1"};
  ColumnMap map;
  ASSERT_EQ(MapColumns(names, map).problem, HeaderProblem::kNone);
  RootInputs fiveTeeth = DefaultRootInputs();
  fiveTeeth.Nz = 5;
  const std::vector<RootInputs> bases{DefaultRootInputs(), fiveTeeth, fiveTeeth};
  const std::vector<std::vector<std::string_view>> rows{{"0,01"}, {"0,012"}, {"0,01x"}};
  // "," reads none of the default texts ("0.15"): the bases stand for them.
  TextRows source(rows, bases);
  const std::vector<RowResult> results = RunAll(source, map, ',', 2);
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    RootInputs expected = bases[i];
    expected.e1 = i == 0 ? 0.01 : 0.012;
    ASSERT_TRUE(results[i].outcome.Succeeded());
    EXPECT_TRUE(SameBits(results[i].outcome.stresses,
                         CalculateDesign(expected, CalculationMode()).stresses));
  }
  EXPECT_EQ(results[2].outcome.failure, FailureKind::kConvertError);
  EXPECT_EQ(results[2].outcome.failedInput, 16);
  EXPECT_EQ(results[2].message, "'0,01x' is not a valid floating point value");

  // e1 given as a number: its text, which does not read, is only shown.
  RootInputs given = fiveTeeth;
  given.e1 = 0.011;
  const std::vector<RootInputs> givenBases(3, given);
  TextRows givenSource(rows, givenBases, std::uint32_t{1} << 16);
  for (const RowResult& result : RunAll(givenSource, map, ',', 1)) {
    ASSERT_TRUE(result.outcome.Succeeded());
    EXPECT_TRUE(
        SameBits(result.outcome.stresses, CalculateDesign(given, CalculationMode()).stresses));
  }
}

// Columns as the Python module gives them: numbers and texts by row, the
// stresses written in place (NaN where a design failed), the failures and the
// broken root conditions kept in row order, on any number of threads.
TEST(ColumnRows, WriteStressesAndKeepFailuresAndChecksInRowOrder) {
  constexpr std::size_t kRows = 5000;  // a few chunks
  std::vector<double> e1(kRows, 0.01);
  std::vector<std::string_view> gap(kRows, "0.0005");
  for (std::size_t row = 0; row < kRows; row += 7) e1[row] = 0;          // fails at step 29
  for (std::size_t row = 3; row < kRows; row += 11) gap[row] = "x";      // does not read
  for (std::size_t row = 5; row < kRows; row += 13) gap[row] = "0.009";  // no root
  DesignColumns columns;
  columns.rows = kRows;
  columns.numbers.emplace_back(IndexOf(*FindInputField("e1")), e1.data());
  columns.texts.emplace_back(IndexOf(*FindInputField("Gap")), gap.data());
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    std::vector<std::vector<double>> values(kResultFields.size(), std::vector<double>(kRows));
    StressColumns stresses;
    for (std::size_t r = 0; r < kResultFields.size(); ++r) stresses[r] = values[r].data();
    ColumnSource source(columns);
    ColumnSink sink(stresses, true);
    RunRows(source, sink,
            {MapOfColumns(columns), '.', jobs, false, false,
             [&sink](const RowChunk& chunk) { sink.Drained(chunk); }});
    std::size_t failed = 0, broken = 0;
    for (std::size_t row = 0; row < kRows; ++row) {
      RootInputs design = DefaultRootInputs();
      design.e1 = e1[row];
      const bool reads = gap[row] != "x";
      if (reads) design.Gap = gap[row] == "0.009" ? 0.009 : 0.0005;
      const CheckedDesign expected = CheckDesign(design, CalculationMode());
      const bool fails = !reads || !expected.calculated;
      const double tension = values[0][row];
      if (fails) {
        ASSERT_LT(failed, sink.Failures().size());
        const ColumnSink::Failed& f = sink.Failures()[failed++];
        ASSERT_EQ(f.row, row);
        EXPECT_EQ(f.outcome.failure, reads ? FailureKind::kZeroDivide : FailureKind::kConvertError);
        EXPECT_EQ(f.outcome.failedInput, reads ? -1 : static_cast<int>(columns.texts[0].first));
        EXPECT_NE(tension, tension);  // NaN
      } else {
        EXPECT_EQ(tension, expected.record.stresses.SectionTension) << row;
      }
      if (reads && !expected.broken.empty()) {
        ASSERT_LT(broken, sink.BrokenRows().size());
        EXPECT_EQ(sink.BrokenRows()[broken].row, row);
        const std::span<const BrokenCondition> conditions = sink.Broken(broken++);
        ASSERT_EQ(conditions.size(), expected.broken.size());
        EXPECT_EQ(conditions[0].condition, expected.broken[0].condition);
      }
    }
    EXPECT_EQ(failed, sink.Failures().size());
    EXPECT_EQ(broken, sink.BrokenRows().size());
    EXPECT_GT(broken, 0u);
  }
}

// A number that is NaN or an infinity fails its row alone, as the text it
// stands for does (NotFiniteText): the first such input in read order is
// named, though a text column read later fails too; the other rows calculate.
TEST(ColumnRows, ANumberThatIsNotFiniteFailsItsRowAlone) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::size_t kRows = 2 * ColumnSource::kChunkRows + 3;  // a row past two chunks
  std::vector<double> rho(kRows, 7850), e1(kRows, 0.01);
  std::vector<std::string_view> gap(kRows, "0.0005");
  const struct {
    std::size_t row;
    double rho, e1;
    std::string_view gap;
    const char* input;  // the input named
    std::string_view text;
  } cases[] = {
      {1, kNan, 0.01, "0.0005", "Rho", ""}, {2, 7850, kInf, "0.0005", "e1", "inf"},
      {3, 7850, -kInf, "x", "e1", "-inf"},   // e1 is read before Gap
      {4, kNan, kInf, "0.0005", "Rho", ""},  // Rho before e1, though given after it
      {5, 7850, 0.01, "x", "Gap", "x"},     {kRows - 1, 7850, kNan, "0.0005", "e1", ""},
  };
  for (const auto& c : cases) {
    rho[c.row] = c.rho;
    e1[c.row] = c.e1;
    gap[c.row] = c.gap;
  }
  DesignColumns columns;
  columns.rows = kRows;
  columns.numbers.emplace_back(IndexOf(*FindInputField("e1")), e1.data());
  columns.numbers.emplace_back(IndexOf(*FindInputField("Rho")), rho.data());
  columns.texts.emplace_back(IndexOf(*FindInputField("Gap")), gap.data());
  std::vector<std::vector<double>> values(kResultFields.size(), std::vector<double>(kRows));
  StressColumns stresses;
  for (std::size_t r = 0; r < kResultFields.size(); ++r) stresses[r] = values[r].data();
  ColumnSource source(columns);
  ColumnSink sink(stresses, false);
  RunRows(source, sink,
          {MapOfColumns(columns), '.', 3, false, false,
           [&sink](const RowChunk& chunk) { sink.Drained(chunk); }});
  ASSERT_EQ(sink.Failures().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].row);
    const ColumnSink::Failed& failed = sink.Failures()[i];
    EXPECT_EQ(failed.row, cases[i].row);
    EXPECT_EQ(failed.outcome.failure, FailureKind::kConvertError);
    const std::size_t input = static_cast<std::size_t>(failed.outcome.failedInput);
    EXPECT_EQ(kInputFields[input].name, cases[i].input);
    if (cases[i].text != "x") {
      const double value =
          input == IndexOf(*FindInputField("Rho")) ? rho[failed.row] : e1[failed.row];
      EXPECT_EQ(NotFiniteText(value), cases[i].text);
    }
  }
  EXPECT_EQ(values[0][0],
            CalculateDesign(DefaultRootInputs(), CalculationMode()).stresses.SectionTension);
  EXPECT_EQ(values[0][kRows - 2], values[0][0]);
}

}  // namespace
}  // namespace firtree::analysis
