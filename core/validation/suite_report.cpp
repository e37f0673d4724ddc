// The table's rows and its text: each row's error and verdict as it is added, and the
// printed table with the notes and the one closing line.
#include "validation/suite_report.h"

#include <algorithm>
#include <cmath>

#include "support/number_text.h"

namespace zozava {
namespace suite {
namespace {

// A row that shows its error alone, no simulated and reference values: a worst figure or an
// error in dB.
CaseCheck errorRow(const std::string& name, const std::string& quantity, double error,
                   double target, bool judged) {
  CaseCheck k;
  k.caseName = name;
  k.quantity = quantity;
  k.error = error;
  // NaN marks the values as absent, and formatSuiteReport prints it as "-". The caller still has
  // to set the unit flag and the verdict.
  k.simulated = k.reference = std::nan("");
  k.judged = judged;
  k.target = target;
  return k;
}

}  // namespace

// Adds a row with both values and their relative error: 10.2 against a reference of 10 gives 0.02,
// printed as 2.000 %. The sign is kept, so a negative error means the simulation lies below the
// reference.
void Table::add(const std::string& name, const std::string& quantity, double sim, double ref,
                double target, bool judged, const std::string& unit) {
  CaseCheck k;
  k.caseName = name;
  k.quantity = quantity;
  k.simulated = sim;
  k.reference = ref;
  k.error = sim / ref - 1.0;
  k.judged = judged;
  k.target = target;
  // A row that is not judged counts as passed, so `passed` means a target was met only when
  // `judged` is also true.
  k.passed = !judged || std::abs(k.error) <= target;
  k.unit = unit;
  rows.push_back(k);
}

// Takes a worst figure that is already absolute, as it is compared with the target without
// std::abs. `degrees` tells whether worst and target are both in degrees or both fractions.
void Table::addWorst(const std::string& name, const std::string& quantity, double worst,
                     bool degrees, double target, bool judged) {
  CaseCheck k = errorRow(name, quantity, worst, target, judged);
  k.degrees = degrees;
  k.passed = !judged || worst <= target;
  rows.push_back(k);
}

void Table::addDb(const std::string& name, const std::string& quantity, double errorDb,
                  double target, bool judged) {
  CaseCheck k = errorRow(name, quantity, errorDb, target, judged);
  k.decibels = true;
  // The row keeps the sign while the verdict uses the size: -0.4 dB passes a target of 0.5 dB.
  k.passed = !judged || std::abs(errorDb) <= target;
  rows.push_back(k);
}

}  // namespace suite

std::string formatSuiteReport(const SuiteReport& r) {
  // A refusal replaces the whole table, so any rows and notes are left out.
  if (r.refusal) return r.refusal->caption + ": " + r.refusal->text + "\n";
  std::string out;
  auto cell = [](double v, int decimals) {
    return std::isnan(v) ? std::string("-") : formatFixed(v, decimals);
  };
  // The starting widths are the lengths of the headings "case" and "quantity", so the columns fit
  // their headings even when there are no rows.
  std::size_t nameWidth = 4, quantityWidth = 8;
  for (const CaseCheck& k : r.checks) {
    nameWidth = std::max(nameWidth, k.caseName.size());
    quantityWidth = std::max(quantityWidth, k.quantity.size());
  }
  auto pad = [](std::string s, std::size_t w) {
    // resize would cut a string longer than w, hence the maximum with its own size.
    s.resize(std::max(s.size(), w), ' ');
    return s;
  };
  // The fixed headings are spaced to the padLeft widths used below, 12, 12, 11 and 11; a change to
  // one needs the same change to the other.
  out += pad("case", nameWidth + 2) + pad("quantity", quantityWidth + 2) +
         "   simulated   reference      error     target  result\n";
  for (const CaseCheck& k : r.checks) {
    std::string line = pad(k.caseName, nameWidth + 2) + pad(k.quantity, quantityWidth + 2);
    line += padLeft(cell(k.simulated, 3), 12) + padLeft(cell(k.reference, 3), 12);
    // A row with neither flag holds a fraction, so 0.0123 is printed as 1.230 %.
    const std::string error = std::isnan(k.error) ? "-"
                              : k.degrees         ? formatFixed(k.error, 2) + " deg"
                              : k.decibels        ? formatFixed(k.error, 3) + " dB"
                                                  : formatFixed(100.0 * k.error, 3) + " %";
    line += padLeft(error, 11);
    const std::string target = !k.judged    ? "-"
                               : k.degrees  ? formatFixed(k.target, 1) + " deg"
                               : k.decibels ? formatFixed(k.target, 2) + " dB"
                                            : formatFixed(100.0 * k.target, 1) + " %";
    line += padLeft(target, 11);
    line += k.judged ? (k.passed ? "  pass" : "  FAIL") : "  (shown)";
    out += line + "\n";
  }
  for (const std::string& n : r.notes) out += n + "\n";
  out += "Frequencies solved: " + std::to_string(r.frequenciesSolved) + "\n";
  // The count of judged rows is tested first, so a table without targets does not claim that all
  // were met.
  out += r.judged == 0 ? "No target was judged: every row above is shown only.\n"
         : r.passed    ? "All targets met.\n"
                       : "TARGETS MISSED.\n";
  return out;
}

}  // namespace zozava
