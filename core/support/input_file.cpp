// The type comes from stat, never from opening: opening a FIFO for reading waits for a writer,
// and /dev/zero or /dev/urandom would be read until memory runs out.
#include "support/input_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "support/number_text.h"

namespace zozava {
namespace {

InputFileProblem unopened() {
  return InputFileProblem{true, "cannot open the file"};
}

}  // namespace

std::optional<InputFileProblem> inputFileProblem(const std::string& path, std::uintmax_t maxBytes) {
  if (path.empty()) return InputFileProblem{true, "the path is empty"};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return unopened();
  if (S_ISDIR(info.st_mode)) return InputFileProblem{false, "is a folder, not a file"};
  if (!S_ISREG(info.st_mode)) {
    return InputFileProblem{false, "is not a regular file (a device, a FIFO or a socket)"};
  }
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > maxBytes) {
    return InputFileProblem{false, "is " + formatCount(size) +
                                       " bytes, more than such a file can hold (" +
                                       formatCount(maxBytes) + ")"};
  }
  // A regular file opens at once; this is where missing permission shows.
  std::ifstream in(path, std::ios::binary);
  if (!in) return unopened();
  return std::nullopt;
}

InputFileBytes readInputFile(const std::string& path, std::uintmax_t maxBytes) {
  InputFileBytes result;
  if ((result.problem = inputFileProblem(path, maxBytes))) return result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.problem = unopened();
    return result;
  }
  // Read in pieces up to the limit: the size stat gave may have changed since.
  in.seekg(0, std::ios::end);
  const auto expected = static_cast<std::uintmax_t>(std::max<std::streamoff>(0, in.tellg()));
  in.seekg(0, std::ios::beg);
  result.bytes.reserve(static_cast<std::size_t>(std::min(expected, maxBytes) + 1));
  constexpr std::uintmax_t kPiece = 1 << 16;
  while (in && result.bytes.size() <= maxBytes) {
    const std::size_t had = result.bytes.size();
    // The last piece asks for one byte past the limit, to tell a file that grew.
    const std::uintmax_t left = maxBytes - had;
    const auto want = static_cast<std::size_t>(left >= kPiece ? kPiece : left + 1);
    result.bytes.resize(had + want);
    in.read(reinterpret_cast<char*>(result.bytes.data() + had), static_cast<std::streamsize>(want));
    result.bytes.resize(had + static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    result.bytes.clear();
    result.problem = unopened();
  } else if (result.bytes.size() > maxBytes) {
    result.bytes.clear();
    result.problem = InputFileProblem{false, "grew beyond what such a file can hold while read"};
  }
  return result;
}

}  // namespace zozava
