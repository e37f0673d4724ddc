// Writes the bundled example files into the folder given as the only argument (examples/).
#include <cstdio>
#include <fstream>
#include <string>

#include "example_files.h"

// Writes the entries of exampleFiles() one after another and stops at the first failure, so files
// written before it stay in the folder.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const auto& file : zozava::examples::exampleFiles()) {
    const std::string path = folder + "/" + file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    // A failed open also sets the fail state, so this catches a missing folder too, which ofstream
    // does not create.
    if (!out) {
      std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s (%zu bytes)\n", path.c_str(), file.bytes.size());
  }
  return 0;
}
