// A file name in the system's temporary folder that no other test process uses: test
// programs run side by side (ctest -j, several checkouts on one machine), so a fixed name
// would let one test read another's file.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace zozava::testing {

inline std::filesystem::path scratchPath(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("zozava-" + std::to_string(getpid()) + "-" + name);
}

}  // namespace zozava::testing
