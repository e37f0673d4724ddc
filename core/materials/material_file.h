// The damping materials a designer paints into a drawing: which colours may be a material, the
// default fill's colour, and the material file (and its one-line form for the command line)
// that maps colours to PorousMaterial. Read by the front ends before a run; geometry's
// material_cells finds the listed colours' pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "materials/porous_material.h"
#include "support/colours.h"

namespace zozava {

// ---- Colours ----------------------------------------------------------------------------

// The built-in sweep reads a pixel whose red + green + blue reaches kDarkSumLimit as air
// (support/colours.h), so a material colour at or above it leaves every existing drawing's
// cells (and results) as they were; the diaphragm's red stays the diaphragm's.

// The default fill's colour: a light yellow, far from white and from any wall or diaphragm.
inline constexpr Rgb kDefaultFillColour{255, 240, 160};
inline constexpr std::string_view kDefaultFillName = "default fill";

enum class ColourProblem { kNone, kDiaphragm, kDark, kWhite };

// Whether `colour` may stand for a material, and if not why.
ColourProblem materialColourProblem(Rgb colour);
// The reason as a phrase to follow the colour ("is read as the diaphragm ...").
std::string_view colourProblemText(ColourProblem problem);
// "#RRGGBB".
std::string colourText(Rgb colour);

// ---- The material file ------------------------------------------------------------------

// The largest file and the most materials one file may list.
inline constexpr std::size_t kMaterialFileMaxBytes = 64 * 1024;
inline constexpr std::size_t kMaterialFileMaxMaterials = 32;

struct ListedMaterial {
  Rgb colour;
  PorousMaterial material;  // SI: lengths in m
  std::string name;         // as given, or "line N" (the option form: the colour's text)
  int line = 0;             // of its [material] (0 in the option form)
};

struct MaterialFileRead {
  std::vector<ListedMaterial> materials;
  std::vector<std::string> warnings;  // each "line N: ..." ("item N: ..." in the option form)
  int line = 0;                       // of the refusal; 0 when accepted
  std::string refusal;                // "line N: ..."; empty when accepted
  explicit operator bool() const { return refusal.empty(); }
};

// The text of a material file:
//   # comment                      (a '#' at a line's start, or after a blank in a value)
//   [material]                     one section per material
//   name = lined box               optional, any text
//   colour = #F0E68C | 240,230,140 (color too)
//   model = delany-bazley | miki | rigid | limp | default
//   flow_resistivity = Pa s/m^2, porosity, tortuosity, viscous_length = mm,
//   thermal_length = mm, bulk_density = kg/m^3
// Names ignore case; each model takes exactly its own parameters ("default" none: the
// default box fill). A UTF-8 byte-order mark is skipped.
MaterialFileRead readMaterialText(std::string_view text);

// The file at `path`, at most kMaterialFileMaxBytes; a file that cannot be read is refused
// on line 0 with the reason.
MaterialFileRead readMaterialFile(const std::string& path);

// The one-line form of a command-line option, COLOUR=MODEL[:name=value,...]
// ("#F0E68C=limp:flow_resistivity=1000,porosity=0.99,..."), with the file's names, units
// and rules; a refusal or warning names its item ("item 1" the colour, "item 2" the model,
// then the parameters in order).
MaterialFileRead readMaterialOption(std::string_view option);

// `materials` with the default fill's colour added as the default fill when none of them
// uses that colour.
std::vector<ListedMaterial> withDefaultFill(std::vector<ListedMaterial> materials);

// The colours of `materials`, in order (what geometry's classification takes).
std::vector<Rgb> listedColours(const std::vector<ListedMaterial>& materials);

}  // namespace zozava
