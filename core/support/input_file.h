// Whether a path names a file an input may be read from, judged by its type and size before
// it is opened, and the bounded read of such a file. Used by the drawing reader, the driver
// file reader and the batch runner's checks of its input paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zozava {

// Why a path cannot be read as an input. `unopened` marks the plain cases (no path, no such
// file, no permission) that the desktop leaves unreported, as it always has; the others (a
// folder, a device, a FIFO, a socket, a file too large) each get a text.
struct InputFileProblem {
  bool unopened = false;
  std::string text;  // a phrase to follow the path: "is a folder, not a file"
};

inline constexpr std::uintmax_t kAnyInputSize = UINTMAX_MAX;

// Nothing when `path` is a regular file this process can open, of at most `maxBytes` bytes.
// Only the type is asked for before the file is opened, so a FIFO never blocks the caller.
std::optional<InputFileProblem> inputFileProblem(const std::string& path,
                                                 std::uintmax_t maxBytes = kAnyInputSize);

struct InputFileBytes {
  std::vector<unsigned char> bytes;
  std::optional<InputFileProblem> problem;  // set: `bytes` is empty
};

// The whole file when inputFileProblem finds nothing, and never more than `maxBytes` bytes
// even if the file grows while it is read.
InputFileBytes readInputFile(const std::string& path, std::uintmax_t maxBytes);

}  // namespace zozava
