// Whether the tests run in a sanitizer build (scripts/sanitize.sh). There the accuracy mode
// runs ten to twenty-five times slower than in the normal build, so the long accuracy and
// golden tests run a reduced part of their cases: each says so in its output (a skip message
// after the reduced part, which leaves the test listed as skipped) and runs in full in the
// normal build, where the bits and the accuracy are judged. The sanitizers look for faults in
// the code paths, which the reduced cases all still take.
#pragma once

namespace zozava::testing {

#ifdef ZOZAVA_SANITIZED_BUILD
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace zozava::testing
