// The material file and its one-line form: both hand (name, value, place) items to one
// section reader, so a rule and its wording are written once for both.
#include "materials/material_file.h"

#include <array>
#include <cmath>
#include <optional>

#include "support/input_file.h"
#include "support/number_text.h"

namespace zozava {
namespace {

// Turns the text of a material file, or a one-line option, into a list of coloured materials or
// into a single refusal that names its place. Both forms split their input into name and value
// items and hand them to one Reader, which fills a Section item by item and closes it with finish,
// where the rules across items are checked and the lengths converted. The Reader holds the result
// and a failed flag for the whole read, so the first refusal decides the outcome. The other
// functions judge and print colours and complete a list already read.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Compared with text that is already lowered, so it must stay lower case; "[Material]" in a file
// then matches too.
constexpr std::string_view kSectionName = "[material]";
// The file gives both lengths in millimetres and PorousMaterial holds metres; finish applies this
// factor once, so 0.86 becomes 0.00086.
constexpr double kMillimetre = 1e-3;
constexpr int kChannelMax = 255;
constexpr std::size_t kHexColourLength = 7;  // "#RRGGBB"

// What real box fills span (fibreglass, polyester, foams): outside it a value is read but
// warned about, since it is more likely a slip of unit than a material.
constexpr double kTypicalLeastFlowResistivity = 200;    // Pa s/m^2
constexpr double kTypicalMostFlowResistivity = 100000;  // Pa s/m^2
constexpr double kTypicalLeastPorosity = 0.7;
constexpr double kTypicalMostTortuosity = 3;
// In millimetres, because checkRange sees the values as written, before finish converts them to
// metres.
constexpr double kTypicalLeastLengthMm = 0.005;
constexpr double kTypicalMostLengthMm = 5;
constexpr double kTypicalLeastBulkDensity = 1;   // kg/m^3
constexpr double kTypicalMostBulkDensity = 200;  // kg/m^3

// The parameters in the order the file names them.
enum Parameter : std::size_t {
  // These values index both kParameterNames and Section::parameters, so the orders must agree and
  // kParameterCount must stay last. finish walks the same order, which settles which of several
  // wrong parameters is reported.
  kFlowResistivity,
  kPorosity,
  kTortuosity,
  kViscousLength,
  kThermalLength,
  kBulkDensity,
  kParameterCount
};
constexpr std::array<std::string_view, kParameterCount> kParameterNames{
    "flow_resistivity", "porosity",       "tortuosity",
    "viscous_length",   "thermal_length", "bulk_density"};

// Kept apart from PorousModel because "default" names a complete fill with all its numbers, not an
// acoustic model.
enum class ModelChoice { kDelanyBazley, kMiki, kRigid, kLimp, kDefault };
struct ModelName {
  std::string_view name;
  ModelChoice model;
};
constexpr std::array<ModelName, 5> kModelNames{{{"delany-bazley", ModelChoice::kDelanyBazley},
                                                {"miki", ModelChoice::kMiki},
                                                {"rigid", ModelChoice::kRigid},
                                                {"limp", ModelChoice::kLimp},
                                                {"default", ModelChoice::kDefault}}};
// Quoted when a model is unknown, so it has to be kept in step with kModelNames by hand.
constexpr std::string_view kModelList = "delany-bazley, miki, rigid, limp or default";

// Which parameters each model reads: the empirical fits sigma alone, the rigid frame all but
// the frame's density, the limp frame all, the default fill none (it is defaultBoxFill).
bool modelTakes(ModelChoice model, std::size_t parameter) {
  switch (model) {
    case ModelChoice::kDelanyBazley:
    case ModelChoice::kMiki:
      return parameter == kFlowResistivity;
    case ModelChoice::kRigid:
      return parameter != kBulkDensity;
    case ModelChoice::kLimp:
      return true;
    case ModelChoice::kDefault:
      return false;
  }
  return false;
}

// Changes A to Z only, so the result does not depend on the locale and the bytes of UTF-8
// characters stay as they are.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The result is a view into the caller's text and must not outlive it. Text of blanks alone
// becomes empty, which Reader::item then refuses as a missing name or value.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// "#RRGGBB" or "R,G,B" with each channel 0 to 255.
std::optional<Rgb> parseColour(std::string_view text) {
  std::array<int, 3> channels{};
  if (!text.empty() && text.front() == '#') {
    // The exact length also keeps the digit indexing below inside the text.
    if (text.size() != kHexColourLength) return std::nullopt;
    for (std::size_t c = 0; c < 3; ++c) {
      const auto high = hexDigit(text[1 + 2 * c]);
      const auto low = hexDigit(text[2 + 2 * c]);
      if (!high || !low) return std::nullopt;
      // "#F0E68C" gives 15 * 16 + 0 = 240, 14 * 16 + 6 = 230 and 8 * 16 + 12 = 140.
      channels[c] = *high * 16 + *low;
    }
  } else {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t comma = text.find(',');
      // The first two numbers must be followed by a comma and the third must not, so "240,230"
      // fails at the second number and "1,2,3,4" at the third.
      if ((comma == std::string_view::npos) != (c == 2)) return std::nullopt;
      const auto value = parseInt(trimmed(text.substr(0, comma)));
      if (!value || *value < 0 || *value > kChannelMax) return std::nullopt;
      channels[c] = *value;
      text = c == 2 ? std::string_view{} : text.substr(comma + 1);
    }
  }
  return Rgb{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
             static_cast<std::uint8_t>(channels[2])};
}

// The place is stored with the value because ranges are judged only in finish, when the reader may
// already be lines further on.
struct Given {
  double value = 0;
  std::string place;  // where it was given, "line N" or "item N"
};

// One material as its items arrive.
struct Section {
  std::string place;  // of its start
  int line = 0;
  std::optional<Rgb> colour;
  std::string colourPlace;
  std::optional<ModelChoice> model;
  std::string modelPlace;
  std::optional<std::string> name;
  // An empty entry means "not given", which finish has to tell from a given 0: the first is
  // refused as lacking, the second by its range.
  std::array<std::optional<Given>, kParameterCount> parameters;
};

// Collects the outcome of one read. Callers test `failed` between steps, and `out` is returned as
// it stands at the end.
struct Reader {
  MaterialFileRead out;
  bool failed = false;

  // Keeps the first refusal and ignores later ones, so a follow-on error cannot hide the cause.
  // The materials read so far are dropped, since a refused file yields none, while warnings
  // already given stay.
  void refuse(const std::string& place, int line, const std::string& why) {
    if (failed) return;
    failed = true;
    out.materials.clear();
    out.line = line;
    out.refusal = place + ": " + why;
  }
  void warn(const std::string& place, const std::string& why) {
    out.warnings.push_back(place + ": " + why);
  }

  // One "name = value" of `section`; `line` is the refusal's line (0 in the option form).
  void item(Section& section, std::string_view key, std::string_view value,
            const std::string& place, int line) {
    // Only the name is lowered here; the value keeps its case because a material's name is stored
    // as written.
    const std::string name = lowered(key);
    if (name.empty()) return refuse(place, line, "a setting needs a name before its '='");
    if (value.empty()) return refuse(place, line, name + " has no value after its '='");
    if (name == "name") {
      if (section.name) return refuse(place, line, "the material's name is given twice");
      section.name = std::string(value);
      return;
    }
    if (name == "colour" || name == "color") {
      if (section.colour) return refuse(place, line, "the material's colour is given twice");
      const auto colour = parseColour(value);
      if (!colour) {
        return refuse(place, line,
                      "the colour \"" + std::string(value) +
                          "\" is neither #RRGGBB nor three numbers 0 to 255 as R,G,B");
      }
      // Judged as soon as the colour is read, so the refusal carries this item's own place. A
      // colour shared with another material is found later, in finish.
      const ColourProblem problem = materialColourProblem(*colour);
      if (problem != ColourProblem::kNone) {
        return refuse(
            place, line,
            "the colour " + colourText(*colour) + " " + std::string(colourProblemText(problem)));
      }
      section.colour = colour;
      section.colourPlace = place;
      return;
    }
    if (name == "model") {
      if (section.model) return refuse(place, line, "the material's model is given twice");
      const std::string model = lowered(value);
      for (const ModelName& m : kModelNames) {
        if (model == m.name) {
          section.model = m.model;
          section.modelPlace = place;
          return;
        }
      }
      return refuse(place, line,
                    "the model \"" + std::string(value) + "\" is not " + std::string(kModelList));
    }
    // Stores the number without judging its range, because whether the model takes this parameter
    // at all is known only once the section is complete.
    for (std::size_t p = 0; p < kParameterCount; ++p) {
      if (name != kParameterNames[p]) continue;
      if (section.parameters[p]) return refuse(place, line, name + " is given twice");
      const auto number = parseDouble(value);
      // A NaN would slip through checkRange, where every comparison with it is false, so it has to
      // be stopped here together with the infinities.
      if (!number || !std::isfinite(*number)) {
        return refuse(place, line,
                      name + " \"" + std::string(value) + "\" is not a finite decimal number");
      }
      section.parameters[p] = Given{*number, place};
      return;
    }
    refuse(place, line,
           "\"" + std::string(key) +
               "\" is not a setting of a material (name, colour, model, flow_resistivity, "
               "porosity, tortuosity, viscous_length, thermal_length, bulk_density)");
  }

  // A parameter's physical range (a refusal) and the range of real fills (a warning).
  void checkRange(std::size_t p, const Given& given, int line) {
    const std::string name(kParameterNames[p]);
    const double v = given.value;
    const std::string value = formatExact(v);
    switch (p) {
      case kFlowResistivity:
        if (v <= 0) return refuse(given.place, line, name + " " + value + " is not above 0");
        // The comparisons are strict, so exactly 200 or 100000 passes without a warning.
        if (v < kTypicalLeastFlowResistivity || v > kTypicalMostFlowResistivity) {
          warn(given.place, name + " " + value + " Pa s/m^2 lies outside the " +
                                formatExact(kTypicalLeastFlowResistivity) + " to " +
                                formatExact(kTypicalMostFlowResistivity) + " of real fills");
        }
        return;
      case kPorosity:
        // A porosity of exactly 1 is accepted, 0 is not: the fluid models divide by it.
        if (v <= 0 || v > 1)
          return refuse(given.place, line, name + " " + value + " is not in (0, 1]");
        if (v < kTypicalLeastPorosity) {
          warn(given.place, name + " " + value + " is below the " +
                                formatExact(kTypicalLeastPorosity) + " of real fills");
        }
        return;
      case kTortuosity:
        if (v < 1) return refuse(given.place, line, name + " " + value + " is below 1");
        if (v > kTypicalMostTortuosity) {
          warn(given.place, name + " " + value + " is above the " +
                                formatExact(kTypicalMostTortuosity) + " of real fills");
        }
        return;
      case kViscousLength:
      case kThermalLength:
        if (v <= 0) return refuse(given.place, line, name + " " + value + " mm is not above 0");
        if (v < kTypicalLeastLengthMm || v > kTypicalMostLengthMm) {
          warn(given.place, name + " " + value + " mm lies outside the " +
                                formatExact(kTypicalLeastLengthMm) + " to " +
                                formatExact(kTypicalMostLengthMm) + " mm of real fills");
        }
        return;
      case kBulkDensity:
        if (v <= 0) return refuse(given.place, line, name + " " + value + " kg/m^3 is not above 0");
        if (v < kTypicalLeastBulkDensity || v > kTypicalMostBulkDensity) {
          warn(given.place, name + " " + value + " kg/m^3 lies outside the " +
                                formatExact(kTypicalLeastBulkDensity) + " to " +
                                formatExact(kTypicalMostBulkDensity) + " kg/m^3 of real fills");
        }
        return;
      default:
        return;
    }
  }

  // The section complete: every rule that needs all its items, then the material.
  // `lineOf` gives the refusal's line for a place (the option form has none).
  template <typename LineOf>
  void finish(const Section& s, const std::string& defaultName, LineOf lineOf) {
    // The option form calls this even after a refused item; returning here keeps an unfinished
    // section from being added to the list that refuse has emptied.
    if (failed) return;
    if (!s.colour) return refuse(s.place, s.line, "the material begun here has no colour");
    if (!s.model) return refuse(s.place, s.line, "the material begun here has no model");
    // An unwanted parameter is reported where it stands, such as bulk_density under "rigid". A
    // missing one has no place of its own and is reported at the section's start. Ranges are
    // checked only for parameters the model takes.
    for (std::size_t p = 0; p < kParameterCount; ++p) {
      const auto& given = s.parameters[p];
      const bool takes = modelTakes(*s.model, p);
      if (given && !takes) {
        return refuse(
            given->place, lineOf(given->place),
            "the model on " + s.modelPlace + " takes no " + std::string(kParameterNames[p]));
      }
      if (!given && takes) {
        return refuse(s.place, s.line,
                      "the material begun here lacks " + std::string(kParameterNames[p]) +
                          ", which its model (" + s.modelPlace + ") needs");
      }
      if (given) {
        checkRange(p, *given, lineOf(given->place));
        // checkRange reports through `failed`, so without this test the loop would go on and a
        // refused material could reach the list.
        if (failed) return;
      }
    }
    // Each colour may stand for one material only, or a painted pixel would have two meanings. The
    // option form reads a single material, so this loop finds nothing there.
    for (const ListedMaterial& earlier : out.materials) {
      if (earlier.colour == *s.colour) {
        return refuse(s.colourPlace, lineOf(s.colourPlace),
                      "the colour " + colourText(*s.colour) + " is already the material \"" +
                          earlier.name + "\"");
      }
    }
    ListedMaterial listed;
    listed.colour = *s.colour;
    listed.name = s.name ? *s.name : defaultName;
    listed.line = s.line;
    // Reads a parameter that was not given as 0. That happens only for those the chosen model does
    // not take, since the loop above has refused all other gaps.
    const auto value = [&](Parameter p) { return s.parameters[p] ? s.parameters[p]->value : 0.0; };
    // No parameter can have been given here, because modelTakes is false for all of them under
    // "default".
    if (*s.model == ModelChoice::kDefault) {
      listed.material = defaultBoxFill();
    } else {
      PorousMaterial& m = listed.material;
      m.model = *s.model == ModelChoice::kDelanyBazley ? PorousModel::kDelanyBazley
                : *s.model == ModelChoice::kMiki       ? PorousModel::kMiki
                : *s.model == ModelChoice::kRigid      ? PorousModel::kRigidFrame
                                                       : PorousModel::kLimpFrame;
      m.flowResistivity = value(kFlowResistivity);
      // Set only when given, so that under the empirical models the porosity and tortuosity keep
      // the struct's own initial values and do not become 0.
      if (s.parameters[kPorosity]) m.porosity = value(kPorosity);
      if (s.parameters[kTortuosity]) m.tortuosity = value(kTortuosity);
      m.viscousLength = value(kViscousLength) * kMillimetre;
      m.thermalLength = value(kThermalLength) * kMillimetre;
      m.frameDensity = value(kBulkDensity);
    }
    out.materials.push_back(std::move(listed));
  }
};

std::string linePlace(int line) {
  return "line " + std::to_string(line);
}

int lineOfPlace(const std::string& place) {
  return parseInt(std::string_view(place).substr(place.find(' ') + 1)).value_or(0);
}

bool isControl(char c) {
  // The cast matters where char is signed: bytes of UTF-8 characters would be negative there,
  // count as below 0x20 and make names with such characters refusable.
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7F;
}

}  // namespace

ColourProblem materialColourProblem(Rgb c) {
  // Tested before darkness because such a colour is dark as well: 255 + 9 + 9 = 273 is below 382,
  // and the other order would give the less telling reason.
  if (c.r > kDiaphragmRedAbove && c.g < kDiaphragmGreenBlueBelow &&
      c.b < kDiaphragmGreenBlueBelow) {
    return ColourProblem::kDiaphragm;
  }
  // The channels are promoted to int before the addition, so the sum reaches 765 for white without
  // wrapping.
  if (c.r + c.g + c.b < kDarkSumLimit) return ColourProblem::kDark;
  if (c == kWhite) return ColourProblem::kWhite;
  return ColourProblem::kNone;
}

std::string_view colourProblemText(ColourProblem problem) {
  switch (problem) {
    case ColourProblem::kDiaphragm:
      return "is read as the diaphragm (red above 250, green and blue below 10)";
    case ColourProblem::kDark:
      return "is read as wall (red + green + blue below 382); a material's colour is air-bright";
    case ColourProblem::kWhite:
      return "is plain air (white)";
    case ColourProblem::kNone:
      break;
  }
  return "may be a material";
}

std::string colourText(Rgb colour) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string out = "#";
  for (const std::uint8_t v : {colour.r, colour.g, colour.b}) {
    // 240 / 16 = 15 gives 'F' and 240 % 16 = 0 gives '0'.
    out += kDigits[v / 16];
    out += kDigits[v % 16];
  }
  return out;
}

MaterialFileRead readMaterialText(std::string_view text) {
  Reader reader;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::optional<Section> section;
  int line = 0;
  std::size_t consumed = 0;
  while (!reader.failed && consumed < text.size()) {
    ++line;
    const std::size_t end = text.find('\n', consumed);
    std::string_view raw =
        text.substr(consumed, end == std::string_view::npos ? text.npos : end - consumed);
    consumed = end == std::string_view::npos ? text.size() : end + 1;
    // `consumed` already covers the line just cut off, so a line that crosses the limit is refused
    // before its content is read. Text of exactly the limit passes.
    if (consumed > kMaterialFileMaxBytes) {
      reader.refuse(linePlace(line), line,
                    "the file goes on beyond " + formatCount(kMaterialFileMaxBytes) + " bytes");
      break;
    }
    // Must come before the control character test, which would otherwise refuse each line of a
    // file with CRLF endings.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Runs before comments are skipped, so a control character is refused inside a comment too.
    for (const char c : raw) {
      if (isControl(c)) {
        reader.refuse(linePlace(line), line, "the line holds a control character");
        break;
      }
    }
    if (reader.failed) break;
    const std::string_view content = trimmed(raw);
    if (content.empty() || content.front() == '#') continue;
    if (content.front() == '[') {
      // The order of the two tests matters: content shorter than "[material]" fails the first, and
      // substr past its end in the second would throw. After the bracket only blanks or a comment
      // may follow.
      if (lowered(content.substr(0, kSectionName.size())) != kSectionName ||
          !(trimmed(content.substr(kSectionName.size())).empty() ||
            trimmed(content.substr(kSectionName.size())).front() == '#')) {
        reader.refuse(linePlace(line), line,
                      "\"" + std::string(content) +
                          "\" is not a section; each material begins "
                          "with [material]");
        break;
      }
      // A section ends where the next one begins, so the previous material is checked and listed
      // now, before the count below is taken.
      if (section) reader.finish(*section, linePlace(section->line), lineOfPlace);
      if (reader.failed) break;
      // With 32 materials listed, the header of a 33rd is refused.
      if (reader.out.materials.size() >= kMaterialFileMaxMaterials) {
        reader.refuse(
            linePlace(line), line,
            "a file lists at most " + formatCount(kMaterialFileMaxMaterials) + " materials");
        break;
      }
      section = Section{};
      section->place = linePlace(line);
      section->line = line;
      continue;
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      reader.refuse(linePlace(line), line, "a setting is NAME = VALUE");
      break;
    }
    if (!section) {
      reader.refuse(linePlace(line), line, "a setting before the first [material]");
      break;
    }
    // A comment in a value begins at a '#' after a blank, never at the value's first
    // character: "#F0E68C # khaki" is a colour and a comment.
    std::string_view value = trimmed(content.substr(equals + 1));
    // Starts at 1 so that a '#' opening a colour is kept. A '#' without a blank before it stays
    // too: "box#2" is a whole name.
    for (std::size_t k = 1; k < value.size(); ++k) {
      if (value[k] == '#' && isBlank(value[k - 1])) {
        value = trimmed(value.substr(0, k));
        break;
      }
    }
    reader.item(*section, trimmed(content.substr(0, equals)), value, linePlace(line), line);
  }
  // No header follows the last section, so it is finished here.
  if (!reader.failed) {
    if (section) {
      reader.finish(*section, linePlace(section->line), lineOfPlace);
    } else {
      reader.refuse(linePlace(std::max(line, 1)), std::max(line, 1),
                    "the file lists no material (each begins with [material])");
    }
  }
  return reader.out;
}

MaterialFileRead readMaterialFile(const std::string& path) {
  const InputFileBytes file = readInputFile(path, kMaterialFileMaxBytes);
  if (file.problem) {
    MaterialFileRead out;
    out.refusal =
        "line 0: " + path + " " +
        (file.problem->text.empty() ? std::string("cannot be opened") : file.problem->text);
    return out;
  }
  // The view points into `file`, which lives until the call returns; the result holds its own
  // strings.
  return readMaterialText(
      std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
}

MaterialFileRead readMaterialOption(std::string_view option) {
  Reader reader;
  Section section;
  section.place = "item 1";
  const auto itemPlace = [](int n) { return "item " + std::to_string(n); };
  const std::size_t equals = option.find('=');
  // Splitting at the first '=' leaves the commas of an R,G,B colour on the left, away from those
  // that separate parameters.
  if (equals == std::string_view::npos) {
    reader.refuse("item 1", 0, "a material is COLOUR=MODEL:name=value,...");
    return reader.out;
  }
  const std::string_view colour = trimmed(option.substr(0, equals));
  reader.item(section, "colour", colour, itemPlace(1), 0);
  std::string_view rest = option.substr(equals + 1);
  const std::size_t colon = rest.find(':');
  // Without a colon this is the whole rest, as in "#FFF0A0=default". After a refused colour the
  // call does no harm, since refuse keeps the first reason.
  reader.item(section, "model", trimmed(rest.substr(0, colon)), itemPlace(2), 0);
  if (colon != std::string_view::npos) {
    rest = rest.substr(colon + 1);
    int n = 3;
    while (!reader.failed) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = rest.substr(0, comma);
      const std::size_t itemEquals = item.find('=');
      // An empty item ends up here as well, so a trailing comma, or a colon with nothing after it,
      // is refused.
      if (itemEquals == std::string_view::npos) {
        reader.refuse(itemPlace(n), 0, "\"" + std::string(trimmed(item)) + "\" is not name=value");
        break;
      }
      reader.item(section, trimmed(item.substr(0, itemEquals)),
                  trimmed(item.substr(itemEquals + 1)), itemPlace(n), 0);
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
      ++n;
    }
  }
  reader.finish(section, std::string(colour), [](const std::string&) { return 0; });
  return reader.out;
}

std::vector<ListedMaterial> withDefaultFill(std::vector<ListedMaterial> materials) {
  // A material the user gave this colour wins over the default fill. Otherwise the fill is
  // appended, so the positions of the given materials do not change.
  for (const ListedMaterial& m : materials) {
    if (m.colour == kDefaultFillColour) return materials;
  }
  materials.push_back({kDefaultFillColour, defaultBoxFill(), std::string(kDefaultFillName), 0});
  return materials;
}

// Entry i is the colour of material i, so an index into one list is valid in the other.
std::vector<Rgb> listedColours(const std::vector<ListedMaterial>& materials) {
  std::vector<Rgb> colours;
  colours.reserve(materials.size());
  for (const ListedMaterial& m : materials) colours.push_back(m.colour);
  return colours;
}

}  // namespace zozava
