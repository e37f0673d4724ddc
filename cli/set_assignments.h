// The batch runner's --set NAME=VALUE: a direct assignment to the settings field of that name,
// and the checks of the values so given, against the settings registry's rules and the three
// that need the drawing or the run's own layout. Used by the batch runner.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/imported_image.h"
#include "settings/model_settings.h"

namespace zozava::batch {

// Applies one "NAME=VALUE" as a direct assignment. Returns the error message (unknown name,
// derived field, unparsable value) or nullopt when it was applied; `setNames` collects the
// names of the fields assigned.
// `zozava-batch fields`: one line per field that --set assigns (every field of the registry
// that the run does not derive), its name, its unit (SI, "-" for a ratio or a count), the
// values accepted and its value at start-up, aligned in columns and wrapped to `width`.
std::string setFieldsListing(int width);

std::optional<std::string> applyAssignment(std::string_view assignment, ModelSettings& s,
                                           std::set<std::string>& setNames);

// The warnings on the driver values that `assignments` (each checked by applyAssignment) give
// and no real driver has, in the record's SI units, in the order given: "--set sd=320: sd =
// 320 m^2: did you mean cm^2? (real drivers have 0.0001 to 1 m^2)".
std::vector<std::string> setValueWarnings(const std::vector<std::string>& assignments);

// Checks every rule that involves a field named in `setNames`, on the settings as they
// stand after the assignments and the derivations. Returns one message per broken rule, in
// the order of the rules; empty when all hold.
std::vector<std::string> checkSetValues(const ModelSettings& s, const ImportedImage& image,
                                        const std::set<std::string>& setNames);

// The same rules for the fields named in `given`, whatever gave their values (a driver file,
// the datasheet values of --driver-ts); each message starts with `source`, then NAME=VALUE.
std::vector<std::string> checkGivenValues(const ModelSettings& s, const ImportedImage& image,
                                          const std::set<std::string>& given,
                                          const std::string& source);

}  // namespace zozava::batch
