// One file written on its own (writePng and the tools use it), as a set of one (output_set.h):
// a regular file or a new path through a temporary beside it renamed over it, a device or a
// FIFO directly, "-" on the standard output; and the checks the batch runner asks before its
// run (outputFileProblem, outputNameProblem).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace zozava {

// The output name that means the standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// Writes `bytes` to `path`; "-" goes to `standardOutput` (std::cout when null). A failed write
// leaves no partial file: an existing file keeps its old content, a new path stays absent. A
// symbolic link keeps pointing at the file it names, which gets the new content. Returns
// "PATH: cannot write the file (REASON)", or nullopt when written.
std::optional<std::string> writeOutputFile(const std::string& path, std::string_view bytes,
                                           std::ostream* standardOutput = nullptr);

// The file a write to `path` replaces: symbolic links followed, a dangling one to the path it
// names; the path itself when it is no link.
std::filesystem::path outputTarget(const std::string& path);

// Whether `path` could be written now, without touching it: its folder exists and takes a new
// file, the name fits the folder, an existing file or device is writable. Returns the problem
// as "PATH: REASON", or nullopt. A device that fails only when written (/dev/full) passes.
std::optional<std::string> outputFileProblem(const std::string& path);

// For a file in a folder not made yet: whether its path, its name and its temporary's path fit
// (PATH_MAX, and NAME_MAX of the nearest folder that exists). "PATH: REASON", or nullopt.
std::optional<std::string> outputNameProblem(const std::string& path);

}  // namespace zozava
