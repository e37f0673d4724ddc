// Fuzzes the material file and its one-line form: whatever the bytes, a refusal names its line
// within the text (or its item in the one-line form) and lists nothing, every warning names
// its place, and an accepted list holds distinct colours that the colour rule allows, each
// with finite parameters in their physical ranges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "materials/material_file.h"

namespace {

using namespace zozava;

void require(bool holds) {
  if (!holds) std::abort();
}

int lineCount(std::string_view text) {
  const auto breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return breaks + (text.empty() || text.back() != '\n' ? 1 : 0);
}

void checkAccepted(const MaterialFileRead& read) {
  require(read.refusal.empty() && read.line == 0);
  require(read.materials.size() <= kMaterialFileMaxMaterials);
  for (std::size_t a = 0; a < read.materials.size(); ++a) {
    const ListedMaterial& m = read.materials[a];
    require(materialColourProblem(m.colour) == ColourProblem::kNone);
    for (std::size_t b = 0; b < a; ++b) require(!(read.materials[b].colour == m.colour));
    const PorousMaterial& p = m.material;
    require(std::isfinite(p.flowResistivity) && p.flowResistivity > 0);
    require(std::isfinite(p.porosity) && p.porosity > 0 && p.porosity <= 1);
    require(std::isfinite(p.tortuosity) && p.tortuosity >= 1);
    if (p.model == PorousModel::kRigidFrame || p.model == PorousModel::kLimpFrame) {
      require(std::isfinite(p.viscousLength) && p.viscousLength > 0);
      require(std::isfinite(p.thermalLength) && p.thermalLength > 0);
    }
    if (p.model == PorousModel::kLimpFrame)
      require(std::isfinite(p.frameDensity) && p.frameDensity > 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const MaterialFileRead file = readMaterialText(text);
  for (const std::string& warning : file.warnings) {
    require(warning.rfind("line ", 0) == 0);
    const int line = std::atoi(warning.c_str() + 5);
    require(line >= 1 && line <= lineCount(text));
  }
  if (file) {
    checkAccepted(file);
    for (const ListedMaterial& m : file.materials)
      require(m.line >= 1 && m.line <= lineCount(text));
  } else {
    require(file.materials.empty());
    require(file.line >= 1 && file.line <= std::max(1, lineCount(text)));
    require(file.refusal.rfind("line " + std::to_string(file.line) + ": ", 0) == 0);
  }

  // The same bytes as a command-line option.
  const MaterialFileRead option = readMaterialOption(text);
  for (const std::string& warning : option.warnings) require(warning.rfind("item ", 0) == 0);
  if (option) {
    checkAccepted(option);
    require(option.materials.size() == 1);
  } else {
    require(option.materials.empty() && option.line == 0);
    require(option.refusal.rfind("item ", 0) == 0);
  }
  return 0;
}
