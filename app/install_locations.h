// Where the desktop program finds its own files at run time: the README that "Home" opens and
// the examples folder the file choosers start in, found from the program's own folder so that
// a prefix chosen at install time holds. The main window asks at start-up.
#pragma once

#include <filesystem>
#include <string>

namespace zozava::app {

// The file or folder `fromProgram` (relative to the program's folder) when it is there, else
// `sourceFallback` when that is there (the program run from its build tree), else the
// installed place, where a package would have put it.
std::filesystem::path installedOrSource(const std::filesystem::path& programDir,
                                        const std::filesystem::path& fromProgram,
                                        const std::filesystem::path& sourceFallback);

// The README that "Home" opens, as a file:// address: the installed one beside the program,
// or the source tree's.
std::string readmeAddress(const std::filesystem::path& programDir);

// The folder the file choosers start in: the installed examples, or the source tree's; empty
// when neither is there.
std::string examplesFolder(const std::filesystem::path& programDir);

}  // namespace zozava::app
