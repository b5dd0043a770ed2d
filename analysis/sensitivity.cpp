#include "analysis/sensitivity.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace firtree::analysis {

namespace {

// The cell of one input and stress from the three designs that ran.
SensitivityCell Cell(double x, double xMinus, double xPlus, const DesignOutcome& minus,
                     const DesignOutcome& plus, double s0, std::size_t stress) {
  SensitivityCell cell;
  for (const auto& [outcome, at] : {std::pair{&minus, xMinus}, std::pair{&plus, xPlus}}) {
    if (!outcome->Succeeded()) {
      cell.kind = CellKind::kStepFails;
      cell.failedAt = at;
      cell.failure = outcome->failure;
      cell.failedStep = outcome->failedStep;
      return cell;
    }
  }
  const double sMinus = StressOf(minus.stresses, stress);
  const double sPlus = StressOf(plus.stresses, stress);
  // The differences in extended: neither subtraction loses anything to rounding.
  const long double ds = static_cast<long double>(sPlus) - sMinus;
  const long double dx = static_cast<long double>(xPlus) - xMinus;
  long double value = 0;
  if (x == 0) {
    cell.kind = CellKind::kDerivative;
    value = ds / dx;
  } else if (s0 == 0) {
    cell.kind = CellKind::kStressZero;
    return cell;
  } else {
    cell.kind = CellKind::kElasticity;
    value = (ds / s0) / (dx / x);
  }
  if (!std::isfinite(static_cast<double>(value))) {
    cell.kind = CellKind::kOutOfRange;
    return cell;
  }
  cell.value = static_cast<double>(value);
  return cell;
}

}  // namespace

SensitivityTable CalculateSensitivity(const RootInputs& design,
                                      const SensitivitySettings& settings) {
  const double h = settings.relativeStep;
  if (!(h > 0 && h < 0.5)) {
    throw std::invalid_argument("the relative step must lie between 0 and 0.5");
  }
  SensitivityTable table;
  table.design = design;
  table.relativeStep = h;

  // Design 0 is the design itself; 1 + 2i and 2 + 2i move input i down and up.
  const RootInputs defaults = DefaultRootInputs();
  std::vector<RootInputs> designs(1 + 2 * kInputCount, design);
  std::array<double, kInputCount> minusAt{};
  std::array<double, kInputCount> plusAt{};
  for (std::size_t i = 0; i < kInputCount; ++i) {
    const double x = InputOf(design, i);
    const double scale =
        x != 0 ? x : (InputOf(defaults, i) != 0 ? std::fabs(InputOf(defaults, i)) : 1.0);
    minusAt[i] = static_cast<double>(x - static_cast<long double>(scale) * h);
    plusAt[i] = static_cast<double>(x + static_cast<long double>(scale) * h);
    // A step beyond the double range is not run (its row says so).
    if (!std::isfinite(minusAt[i]) || !std::isfinite(plusAt[i])) continue;
    InputOf(designs[1 + 2 * i], i) = minusAt[i];
    InputOf(designs[2 + 2 * i], i) = plusAt[i];
  }
  std::vector<DesignOutcome> outcomes(designs.size());
  CalculateMany(designs, outcomes, settings.jobs);

  table.nominal = outcomes[0];
  for (std::size_t i = 0; i < kInputCount; ++i) {
    for (std::size_t s = 0; s < kStressCount; ++s) {
      if (!table.nominal.Succeeded()) {
        table.cells[i][s].kind = CellKind::kDesignFails;
        continue;
      }
      if (!std::isfinite(minusAt[i]) || !std::isfinite(plusAt[i])) {
        table.cells[i][s].kind = CellKind::kOutOfRange;
        continue;
      }
      table.cells[i][s] = Cell(InputOf(design, i), minusAt[i], plusAt[i], outcomes[1 + 2 * i],
                               outcomes[2 + 2 * i], StressOf(table.nominal.stresses, s), s);
    }
  }
  return table;
}

std::vector<std::size_t> StrongestInputs(const SensitivityTable& table, std::size_t stress,
                                         std::size_t count) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < kInputCount; ++i) {
    if (table.cells[i][stress].kind == CellKind::kElasticity) rows.push_back(i);
  }
  // Stable, so that equal figures keep the read order.
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    return std::fabs(table.cells[a][stress].value) > std::fabs(table.cells[b][stress].value);
  });
  if (rows.size() > count) rows.resize(count);
  return rows;
}

}  // namespace firtree::analysis
