// Files and options for the batch runner's tests: a private temporary folder, and a tiny
// sweep (a small box in a small room, a short recording window, seven frequencies) that runs
// in a moment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_runner.h"

namespace zozava::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string path(const std::string& name) const { return (root_ / name).string(); }
  std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const;

 private:
  std::filesystem::path root_;
};

std::vector<unsigned char> readBytes(const std::string& path);
std::string readText(const std::string& path);

// A PNG read back with libpng, rows top-down, red-green-blue; empty when it cannot be read.
struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};
PngPicture readPng(const std::string& path);

// --set values that shrink the room around a 10 x 12 box and shorten the sweep.
std::vector<std::string> tinySweepAssignments();

// A sweep of the 10 x 12 box (written into `folder`) with tinySweepAssignments().
batch::BatchOptions tinySweepOptions(const TempFolder& folder);

// A CSV table without the comment lines that open it (the run's id, drawing and driver).
std::string withoutComments(const std::string& csv);

// Runs `command` through the shell and returns its exit status (-1 when it did not exit), its
// stdout in `out`.
int runCommand(const std::string& command, std::string& out);

}  // namespace zozava::testing
