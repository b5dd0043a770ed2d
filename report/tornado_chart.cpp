#include "report/tornado_chart.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/markup_text.h"
#include "report/study_chart.h"
#include "report/study_text.h"

namespace firtree::cli {

namespace {

constexpr double kWidth = 520;
constexpr double kLabelWidth = 70;
constexpr double kRight = 60;  // room for the figures
constexpr double kTop = 30;
constexpr double kRow = 24;
constexpr double kBar = 8;

}  // namespace

void WriteTornadoChart(const analysis::SensitivityTable& table, std::size_t stress, char mark,
                       std::ostream& out) {
  std::vector<std::size_t> rows = analysis::StrongestInputs(table, stress, kTornadoBars);
  // Inputs that do not move the stress at all have no bar.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](std::size_t i) { return table.cells[i][stress].value == 0; }),
             rows.end());
  const double height =
      kTop + kRow * static_cast<double>(std::max<std::size_t>(rows.size(), 1)) + 34;
  const std::string name(kResultFields[stress].name);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << SvgNumber(kWidth) << "\" height=\""
      << SvgNumber(height) << "\" viewBox=\"0 0 " << SvgNumber(kWidth) << ' ' << SvgNumber(height)
      << "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" font-size=\"11\" "
         "role=\"img\" aria-label=\"Tornado chart of "
      << formats::EscapeMarkup(name)
      << "\">\n<text x=\"0\" y=\"14\" font-weight=\"bold\" font-size=\"12\">"
      << formats::EscapeMarkup(name) << ": % change for a 1 % change of each input</text>\n";
  if (rows.empty()) {
    out << "<text x=\"0\" y=\"" << SvgNumber(kTop + 14)
        << "\">No input moves this stress.</text>\n</svg>\n";
    return;
  }
  double extent = 0;
  for (const std::size_t i : rows)
    extent = std::max(extent, std::fabs(table.cells[i][stress].value));
  // A round axis end at or beyond the longest bar.
  const std::vector<double> rough = RoundTicks(-extent, extent, 4);
  const double step = rough.size() > 1 ? rough[1] - rough[0] : extent;
  const double limit = std::ceil(extent / step - 1e-9) * step;
  const std::vector<double> ticks = RoundTicks(-limit, limit, 4);
  const LinearScale x{-limit, limit, kLabelWidth, kWidth - kRight};
  const double bottom = kTop + kRow * static_cast<double>(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const double e = table.cells[rows[k]][stress].value;
    const double y = kTop + kRow * static_cast<double>(k);
    out << "<text x=\"" << SvgNumber(kLabelWidth - 6) << "\" y=\"" << SvgNumber(y + kRow / 2 + 4)
        << "\" text-anchor=\"end\">" << formats::EscapeMarkup(kInputFields[rows[k]].name)
        << "</text>\n";
    // +1 % above, -1 % below.
    for (const int side : {1, -1}) {
      const double v = side * e;
      const double x0 = std::min(x(0), x(v));
      const double top = y + kRow / 2 - (side > 0 ? kBar : 0);
      out << "<rect x=\"" << SvgNumber(x0) << "\" y=\"" << SvgNumber(top) << "\" width=\""
          << SvgNumber(std::fabs(x(v) - x(0))) << "\" height=\"" << SvgNumber(kBar) << "\" fill=\""
          << (side > 0 ? "#2f5d9a" : "#9fb9dc") << "\"/>\n";
    }
    out << "<text x=\"" << SvgNumber(kWidth - 4) << "\" y=\"" << SvgNumber(y + kRow / 2 + 4)
        << "\" font-size=\"10\" text-anchor=\"end\" fill=\"#333\">"
        << formats::EscapeMarkup(Significant(e, 3, mark)) << "</text>\n";
  }
  out << "<line x1=\"" << SvgNumber(x(0)) << "\" y1=\"" << SvgNumber(kTop - 4) << "\" x2=\""
      << SvgNumber(x(0)) << "\" y2=\"" << SvgNumber(bottom) << "\" stroke=\"#333\"/>\n";
  for (const double t : ticks) {
    out << "<line x1=\"" << SvgNumber(x(t)) << "\" y1=\"" << SvgNumber(bottom) << "\" x2=\""
        << SvgNumber(x(t)) << "\" y2=\"" << SvgNumber(bottom + 4) << "\" stroke=\"#333\"/>\n"
        << "<text x=\"" << SvgNumber(x(t)) << "\" y=\"" << SvgNumber(bottom + 16)
        << "\" text-anchor=\"middle\" font-size=\"10\">"
        << formats::EscapeMarkup(TickText(t, step, mark)) << " %</text>\n";
  }
  out << "<rect x=\"" << SvgNumber(kLabelWidth) << "\" y=\"" << SvgNumber(bottom + 22)
      << "\" width=\"10\" height=\"8\" fill=\"#2f5d9a\"/><text x=\"" << SvgNumber(kLabelWidth + 14)
      << "\" y=\"" << SvgNumber(bottom + 30) << "\" font-size=\"10\">input +1 %</text>\n<rect x=\""
      << SvgNumber(kLabelWidth + 90) << "\" y=\"" << SvgNumber(bottom + 22)
      << "\" width=\"10\" height=\"8\" fill=\"#9fb9dc\"/><text x=\"" << SvgNumber(kLabelWidth + 104)
      << "\" y=\"" << SvgNumber(bottom + 30)
      << "\" font-size=\"10\">input \u22121 %</text>\n</svg>\n";
}

}  // namespace firtree::cli
