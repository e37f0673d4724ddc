// The installed layout comes from CMake as paths relative to the program's folder
// (ZOZAVA_DOCS_FROM_PROGRAM, ZOZAVA_EXAMPLES_FROM_PROGRAM); the source tree
// (ZOZAVA_SOURCE_DIR) is only the fallback of a program that was never installed.
#include "app/install_locations.h"

#include <system_error>

namespace zozava::app {
namespace {

const std::filesystem::path kSourceDir = ZOZAVA_SOURCE_DIR;

bool present(const std::filesystem::path& path) {
  std::error_code error;  // an unreadable folder counts as absent rather than throwing
  return std::filesystem::exists(path, error);
}

}  // namespace

std::filesystem::path installedOrSource(const std::filesystem::path& programDir,
                                        const std::filesystem::path& fromProgram,
                                        const std::filesystem::path& sourceFallback) {
  const std::filesystem::path installed = (programDir / fromProgram).lexically_normal();
  if (present(installed) || !present(sourceFallback)) return installed;
  return sourceFallback;
}

std::string readmeAddress(const std::filesystem::path& programDir) {
  const std::filesystem::path readme =
      installedOrSource(programDir, std::filesystem::path(ZOZAVA_DOCS_FROM_PROGRAM) / "README.md",
                        kSourceDir / "README.md");
  return "file://" + readme.string();
}

std::string examplesFolder(const std::filesystem::path& programDir) {
  const std::filesystem::path folder =
      installedOrSource(programDir, ZOZAVA_EXAMPLES_FROM_PROGRAM, kSourceDir / "examples");
  // A folder that is not there would open an empty list; Qt's own start (the working folder)
  // is more use.
  return present(folder) ? folder.string() : std::string();
}

}  // namespace zozava::app
