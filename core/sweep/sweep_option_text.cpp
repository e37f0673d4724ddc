// The readers of the steady-state sweep's option texts.
#include "sweep/sweep_option_text.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "support/number_text.h"

namespace zozava {

OptionRead<double> readFrequencyText(std::string_view text) {
  const std::optional<double> value = parseDouble(text);
  // An infinity or NaN that parses is turned away by isfinite, zero and negative numbers by the
  // last test.
  if (!value || !std::isfinite(*value) || !(*value > 0.0)) {
    return std::string("not a frequency in Hz (a number greater than 0)");
  }
  return *value;
}

OptionRead<MicrophonePosition> readMicrophoneText(std::string_view text) {
  const std::string m(text);
  const std::size_t comma = m.find(',');
  // Without a comma both indices stay empty, so the single test below answers for a missing comma,
  // an unreadable half and a negative index alike.
  const std::optional<std::int32_t> r =
      comma == std::string::npos ? std::nullopt : parseInt(m.substr(0, comma));
  const std::optional<std::int32_t> z =
      comma == std::string::npos ? std::nullopt : parseInt(m.substr(comma + 1));
  if (!r || !z || *r < 0 || *z < 0) return std::string("expected R,Z, two cell indices 0 or more");
  return MicrophonePosition{*r, *z};
}

OptionRead<std::vector<int>> readAnglesText(std::string_view text, bool onFloor) {
  const std::string t(text);
  const int widest = onFloor ? kWidestAngleOnFloorDeg : kWidestAngleDeg;
  const std::string problem = "expected FROM:TO:STEP, whole degrees from 0 to " +
                              std::to_string(widest) + (onFloor ? " above the floor" : "") +
                              ", FROM at most TO, STEP 1 or more";
  const std::size_t first = t.find(':');
  // A missing first colon passes its npos on, so one test covers both no colon and a single one.
  const std::size_t second = first == std::string::npos ? first : t.find(':', first + 1);
  if (second == std::string::npos) return problem;
  const std::optional<std::int32_t> from = parseInt(t.substr(0, first));
  // For "0:90:15" the colons are at 1 and 4, so TO is the 2 characters from position 2, "90".
  const std::optional<std::int32_t> to = parseInt(t.substr(first + 1, second - first - 1));
  const std::optional<std::int32_t> step = parseInt(t.substr(second + 1));
  // TO is held to 180 here even on a floor, whose limit is tested on the angles made. FROM at most
  // TO guarantees one angle, which back() below needs, and STEP of 1 or more lets the loop end.
  if (!from || !to || !step || *from < 0 || *to > kWidestAngleDeg || *from > *to || *step < 1) {
    return problem;
  }
  // In 64 bits: a step as large as an int would carry the last angle past the int's range.
  std::vector<int> angles;
  // TO is included only when a step lands on it: 0:180:50 gives 0, 50, 100 and 150.
  for (std::int64_t a = *from; a <= *to; a += *step) angles.push_back(static_cast<int>(a));
  // On a floor the last angle taken counts: 0:100:30 ends at 90.
  if (angles.back() > widest) return problem;
  return angles;
}

OptionRead<double> readDistanceText(std::string_view text) {
  const std::optional<double> d = parseDouble(text);
  if (!d || !std::isfinite(*d) || !(*d > 0.0)) {
    return std::string("not a distance in metres above 0");
  }
  // The limit itself is accepted: 10000 is read, 10001 gets this message.
  if (*d > kMaxFarFieldDistance) {
    return "more than " + formatG9(kMaxFarFieldDistance) +
           " m, where the ring integral's phase k R would lose its digits; leave the distance "
           "out for the far-field limit scaled to 1 m";
  }
  return *d;
}

}  // namespace zozava
