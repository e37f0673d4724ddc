/*
 * Supplies the batch tests with scratch files, a small sweep to run, and readers for what a run
 * leaves behind. The options from tinySweepOptions name a drawing inside the caller's TempFolder,
 * whose destructor deletes it, so the folder has to outlive the runs.
 */
#include "batch_test_support.h"

#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "test_drawings.h"

namespace zozava::testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zozava-batch-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer.
  root_ = mkdtemp(pattern.data());
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ec);
}

std::string TempFolder::write(const std::string& name,
                              const std::vector<unsigned char>& bytes) const {
  const std::string p = path(name);
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

PngPicture readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  PngPicture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  // Set after the header is read, which fills in the file's own format; libpng then converts to
  // three bytes a pixel, so 400 x 400 gives 480000 bytes.
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return {};
  return p;
}

std::vector<std::string> tinySweepAssignments() {
  return {"radialCells=112",      "axialCells=156",        "driverRadiusCells=3",
          "switchOnDistance=0.2", "switchOffDistance=1.5", "sweepStepRatio=2"};
}

batch::BatchOptions tinySweepOptions(const TempFolder& folder) {
  batch::BatchOptions o;
  o.enclosure = folder.write("box.bmp", makeBoxBmp(10, 12, 6, 4));
  o.assignments = tinySweepAssignments();
  return o;
}

std::string withoutComments(const std::string& csv) {
  std::size_t start = 0;
  while (csv.compare(start, 2, "# ") == 0) {
    const std::size_t end = csv.find('\n', start);
    // A comment line with no newline after it leaves no table.
    if (end == std::string::npos) return {};
    start = end + 1;
  }
  return csv.substr(start);
}

int runCommand(const std::string& command, std::string& out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  out.clear();
  // Reads until end of file before pclose, so a command with much output is not cut off; stderr is
  // not captured.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zozava::testing
