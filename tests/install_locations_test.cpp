// The desktop program's own files found from its folder at run time: a fake installed tree in
// a scratch folder, laid out as CMake installs (the layout's folders come from the build), and
// the source tree as the fallback of a program that was never installed.
#include "app/install_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_path.h"

namespace zozava::app {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = ZOZAVA_SOURCE_DIR;

// A prefix in a scratch folder with the program's folder in it; removed again at the end.
class FakePrefix : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(prefix_);
    fs::create_directories(programDir_);
  }
  void TearDown() override { fs::remove_all(prefix_); }

  void install(const fs::path& relative) {
    fs::create_directories(prefix_ / relative.parent_path());
    std::ofstream(prefix_ / relative) << "installed\n";
  }

  const fs::path prefix_ = testing::scratchPath("install-locations");
  const fs::path programDir_ = prefix_ / ZOZAVA_INSTALL_BINDIR;
};

TEST_F(FakePrefix, HomeIsTheInstalledReadmeWhenItIsThere) {
  install(fs::path(ZOZAVA_INSTALL_DOCDIR) / "README.md");
  const fs::path readme = prefix_ / ZOZAVA_INSTALL_DOCDIR / "README.md";
  EXPECT_EQ(readmeAddress(programDir_), "file://" + readme.string());
  // The same from the folder named with a trailing slash, as a desktop may hand it over.
  EXPECT_EQ(readmeAddress(programDir_.string() + "/"), "file://" + readme.string());
}

TEST_F(FakePrefix, HomeFallsBackToTheSourceTreeWithoutAnInstalledReadme) {
  // The examples alone do not make it an installed tree for the README.
  install(fs::path(ZOZAVA_INSTALL_EXAMPLESDIR) / "closed_box.bmp");
  EXPECT_EQ(readmeAddress(programDir_), "file://" + (kSourceDir / "README.md").string());
}

TEST_F(FakePrefix, ChoosersStartInTheInstalledExamplesWhenThereElseTheSourceTrees) {
  EXPECT_EQ(examplesFolder(programDir_), (kSourceDir / "examples").string());
  install(fs::path(ZOZAVA_INSTALL_EXAMPLESDIR) / "closed_box.bmp");
  EXPECT_EQ(examplesFolder(programDir_), (prefix_ / ZOZAVA_INSTALL_EXAMPLESDIR).string());
}

TEST_F(FakePrefix, NeitherThereNamesTheInstalledPlace) {
  const fs::path missingSource = prefix_ / "no-source" / "README.md";
  EXPECT_EQ(installedOrSource(programDir_, "../share/doc/zozava/README.md", missingSource),
            prefix_ / "share/doc/zozava/README.md");
}

}  // namespace
}  // namespace zozava::app
