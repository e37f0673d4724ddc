// Numbers of the batch runner's command line and outputs, read and written without the
// process locale: std::from_chars and std::to_chars only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zozava::batch {

// The whole of `text` as a 32-bit float ("inf" and "nan" are read too; the range checks
// refuse them later with a clearer message). Empty, trailing characters or a value beyond
// the float range: nullopt. A leading '+' is allowed.
std::optional<float> parseFloat(std::string_view text);

// The whole of `text` as a 32-bit signed decimal integer.
std::optional<std::int32_t> parseInt(std::string_view text);

// printf's "%.9g" of the value (so a float reads back bit for bit); infinities as "inf" and
// "-inf", an undefined value as "nan".
std::string formatG9(double value);

// printf's "%.<decimals>f"; infinities and undefined values as above.
std::string formatFixed(double value, int decimals);

}  // namespace zozava::batch
