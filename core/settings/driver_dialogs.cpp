// The driver relations of the two dialogs. Every formula runs in double and each result is
// rounded to float where it is stored; the few intermediate roundings to float are part of
// the formulas (they decide the last digit shown) and are marked. A field typed as 0 makes
// a divisor 0: the quotients then are the infinities and not-a-numbers the dialog shows.
#include "settings/driver_dialogs.h"

#include <cmath>
#include <variant>

#include "settings/driver_file.h"
#include "settings/settings_registry.h"
#include "support/checked_math.h"

namespace zozava {
namespace {

namespace ctl = driver_control;

float toFloat(double v) {
  return static_cast<float>(v);
}

struct AcousticValues {
  double x;   // sd^2
  float mas;  // acoustic mass, rounded to float
  float cas;  // acoustic compliance, rounded to float
  double r;   // sqrt(Mas / Cas)
};

// Carries mms and cms to the acoustic side of the piston by dividing and multiplying by sd^2. With
// mms = 0.02, cms = 0.001 and sd = 0.02, x is 0.0004, mas 50, cas 4e-7 and r about 11180.
AcousticValues acousticValues(const ModelSettings& s) {
  const double sd = s.sd;
  AcousticValues a{};
  a.x = sd * sd;
  a.mas = toFloat(quotient(s.mms, a.x));
  a.cas = toFloat(static_cast<double>(s.cms) * sd * sd);
  a.r = std::sqrt(quotient(a.mas, a.cas));
  return a;
}

// Leaves fs to the callers, because the opening and the refill format it differently.
void putTexts(FieldTexts& texts, const ModelSettings& s) {
  texts[ctl::kMms] = formatField(s.mms, kFormat6_4);
  texts[ctl::kCms] = formatField(s.cms * kCmsShownPerStored, kFormat6_4);
  texts[ctl::kRms] = formatField(s.rms, kFormat6_4);
  texts[ctl::kBl] = formatField(s.bl, kFormat6_4);
  texts[ctl::kSd] = formatField(s.sd * kSdShownPerStored, kFormat6_4);
  texts[ctl::kRe] = formatField(s.re, kFormat6_4);
  texts[ctl::kQms] = formatField(s.qms, kFormat6_4);
  texts[ctl::kQes] = formatField(s.qes, kFormat6_4);
  texts[ctl::kVas] = formatField(s.vas, kFormat6_4);
}

}  // namespace

// Apart from rounding, sd cancels out of qes, qms and fs, while vas grows with its square. bl
// enters squared, so its sign changes nothing here.
DependentParameters computeDependentParameters(const ModelSettings& s) {
  const AcousticValues a = acousticValues(s);
  const double c = s.soundSpeed;
  const double rho = s.airDensity;
  const double bl = s.bl;
  DependentParameters d;
  // The factor 1000 turns cubic metres into litres; calculateFromSmallSignal divides by the same
  // product.
  d.vas = toFloat(c * c * rho * a.cas * 1000.0);
  // With r = 11180, bl = 10, x = 0.0004 and re = 5 this is 11180 / (100 / 0.002), about 0.2236.
  d.qes = toFloat(quotient(a.r, quotient(bl * bl, a.x * s.re)));
  d.qms = toFloat(quotient(a.r, quotient(s.rms, a.x)));
  // The cast keeps the product of the two floats in double: 4e-7 * 50 = 2e-5, so fs is about
  // 35.59.
  d.fs = toFloat(quotient(1.0, std::sqrt(static_cast<double>(a.cas) * a.mas) * kDriverTwoPi));
  return d;
}

FieldTexts openDriverDialog(ModelSettings& s) {
  const DependentParameters d = computeDependentParameters(s);
  s.vas = d.vas;
  s.qes = d.qes;
  s.qms = d.qms;
  s.fs = d.fs;
  FieldTexts texts;
  // Must follow the stores above, since the texts are taken from s and not from d.
  putTexts(texts, s);
  texts[ctl::kFs] = formatField(s.fs, kFormat4_2);
  return texts;
}

FieldTexts refillDriverDialog(const ModelSettings& s) {
  FieldTexts texts;
  putTexts(texts, s);
  texts[ctl::kFs] = formatField(s.fs, kFormat6_4);
  return texts;
}

void saveDriverDialog(const FieldTexts& fields, ModelSettings& s) {
  s.mms = toFloat(readField(fields, ctl::kMms));
  s.rms = toFloat(readField(fields, ctl::kRms));
  s.cms = toFloat(readField(fields, ctl::kCms) * kCmsStoredPerShown);
  s.bl = toFloat(readField(fields, ctl::kBl));
  s.sd = toFloat(readField(fields, ctl::kSd) * kSdStoredPerShown);
  s.re = toFloat(readField(fields, ctl::kRe));
  // Must follow the six stores, because it computes from s. Texts typed for vas, qes or qms are
  // not read.
  const DependentParameters d = computeDependentParameters(s);
  s.vas = d.vas;
  s.qes = d.qes;
  s.qms = d.qms;
}

FieldTexts openCalculateDialog(const ModelSettings& s) {
  return {
      {ctl::kSd, formatField(s.sd * kSdShownPerStored, kFormat6_4)},
      {ctl::kRe, formatField(s.re, kFormat6_4)},
      {ctl::kFs, formatField(s.fs, kFormat6_4)},
      {ctl::kQms, formatField(s.qms, kFormat6_4)},
      {ctl::kQes, formatField(s.qes, kFormat6_4)},
      {ctl::kVas, formatField(s.vas, kFormat6_4)},
  };
}

// Runs computeDependentParameters backwards, with the air of the settings: vas gives the
// compliance, fs then the mass, and the Q factors the losses and bl.
void calculateFromSmallSignal(const FieldTexts& fields, ModelSettings& s) {
  s.sd = toFloat(readField(fields, ctl::kSd) * kSdStoredPerShown);
  s.re = toFloat(readField(fields, ctl::kRe));
  s.fs = toFloat(readField(fields, ctl::kFs));
  s.qms = toFloat(readField(fields, ctl::kQms));
  s.qes = toFloat(readField(fields, ctl::kQes));
  s.vas = toFloat(readField(fields, ctl::kVas));

  const double sd = s.sd;
  const double x = sd * sd;
  const double c = s.soundSpeed;
  const double cas = quotient(s.vas, c * c * s.airDensity * 1000.0);
  s.cms = toFloat(quotient(cas, x));
  // This is 1 / (2 pi fs), the inverse of the angular frequency, so the mass below is k times its
  // square.
  const double w = quotient(1.0, s.fs * kDriverTwoPi);
  // Rounded to float on purpose, as is mas below, while cas stays double; changing either can
  // alter the last digit shown.
  const float k = toFloat(quotient(1.0, cas));
  const float mas = toFloat(k * (w * w));
  s.mms = toFloat(x * mas);
  const double r = std::sqrt(static_cast<double>(k) * mas);
  s.rms = toFloat(quotient(r, s.qms) * x);
  // The root is never negative, so a reversed polarity held in s.bl is lost; smallSignalFields
  // puts the sign back afterwards.
  s.bl = toFloat(std::sqrt(quotient(r, s.qes) * s.re * x));
}

void applySmallSignalDriver(const SmallSignalDriver& driver, ModelSettings& s) {
  // The dialog's fields as they would hold these values (the shortest text of each double
  // reads back as it); Sd is shown in cm^2.
  const FieldTexts fields{
      {ctl::kSd, formatExact(static_cast<double>(s.sd) * kSdShownPerStored)},
      {ctl::kRe, formatExact(static_cast<double>(s.re))},
      {ctl::kFs, formatExact(static_cast<double>(driver.fs))},
      {ctl::kQms, formatExact(static_cast<double>(driver.qms))},
      {ctl::kQes, formatExact(static_cast<double>(driver.qes))},
      {ctl::kVas, formatExact(static_cast<double>(driver.vas))},
  };
  // Going through the texts gives these values the dialog's own arithmetic. Sd is scaled by 10000
  // and back in double, an error too small to change the stored float.
  calculateFromSmallSignal(fields, s);
}

FieldTexts openDriverExtrasDialog(const ModelSettings& s) {
  FieldTexts texts;
  // Each name in the table must exist in the registry, as the pointer found is used unchecked.
  for (const DriverExtrasField& f : kDriverExtrasFields) {
    const float stored = static_cast<float>(findSettingsField(f.name)->value(s));
    texts[f.control] = driverTextNumber(f.name, stored);
  }
  return texts;
}

// Works in two passes, so that a refusal at any field leaves s untouched: a good le followed by a
// refused l2 stores neither.
DriverExtrasSave saveDriverExtrasDialog(const FieldTexts& fields, ModelSettings& s) {
  DriverExtrasSave save;
  std::array<float, kDriverExtrasFields.size()> values{};
  for (std::size_t i = 0; i < kDriverExtrasFields.size(); ++i) {
    const DriverExtrasField& f = kDriverExtrasFields[i];
    const auto at = fields.find(f.control);
    // An empty text would be refused as having no value, hence the "0". A field holding only
    // blanks is not replaced and is refused.
    const std::string text = at == fields.end() || at->second.empty() ? "0" : at->second;
    const std::variant<float, std::string> read = readDriverTextValue(f.name, text);
    if (const auto* refused = std::get_if<std::string>(&read)) {
      save.refusal = *refused;
      // Drops the warnings of earlier fields, so a refusal comes back alone.
      save.warnings.clear();
      return save;
    }
    // Already in the record's unit: 0.5 typed for le is held as 0.0005.
    values[i] = std::get<float>(read);
    if (auto warning = driverTextValueWarning(f.name, text, values[i])) {
      save.warnings.push_back(*warning);
    }
  }
  for (std::size_t i = 0; i < kDriverExtrasFields.size(); ++i) {
    findSettingsField(kDriverExtrasFields[i].name)->assign(s, values[i]);
  }
  return save;
}

}  // namespace zozava
