#include "accuracy/validation.h"
namespace zozava {
bool writeValidationPlot(const ValidationReport&, const std::string&) {
  return false;
}
}  // namespace zozava
