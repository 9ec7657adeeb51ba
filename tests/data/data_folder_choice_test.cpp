/*
 * Checks which folder is chosen for the data and where the user's own folder lies.
 * ChooseDataFolder gets the candidate places as plain values, so its test touches neither the
 * command line nor the environment. UserDataFolder reads environment variables, so its test
 * changes them for the whole process and puts them back at the end.
 */
#include "data/data_folder_choice.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::TestFolder;
using testing::WriteDataFolder;

// The order: --data, ZORVIK_DATA, the user's folder only when it holds the data, the folder
// beside the program.
TEST(DataFolderChoice, FirstPlaceGivenWinsAndTheUserFolderOnlyWithData) {
  // Three states of the user's folder: complete, empty, and holding the country file alone. They
  // must outlive the cases, because the choice looks inside them.
  const TestFolder full;
  WriteDataFolder(full, DataFiles{});
  const TestFolder empty;
  const TestFolder partial;
  partial.Write("cc.vorn", "Japan\tJP\n");
  struct Case {
    const char* name;
    DataFolderPlaces places;
    std::filesystem::path folder;
    DataFolderSource source;
  };
  const std::filesystem::path beside = "/beside/data";
  // An empty path means that the place was not given. Nothing is created at /a, /b or
  // /beside/data, so those places are taken as named, with no look for data in them; only the
  // user's folder is examined.
  const Case cases[] = {
      {"--data first", {"/a", "/b", full.path(), beside}, "/a", DataFolderSource::kOption},
      {"ZORVIK_DATA next", {"", "/b", full.path(), beside}, "/b", DataFolderSource::kEnvironment},
      {"the user's folder with data",
       {"", "", full.path(), beside},
       full.path(),
       DataFolderSource::kUserFolder},
      {"the user's folder empty",
       {"", "", empty.path(), beside},
       beside,
       DataFolderSource::kBesideProgram},
      {"the user's folder with the country file only",
       {"", "", partial.path(), beside},
       beside,
       DataFolderSource::kBesideProgram},
      {"no user's folder", {"", "", "", beside}, beside, DataFolderSource::kBesideProgram},
  };
  for (const Case& test : cases) {
    const DataFolderChoice choice = ChooseDataFolder(test.places);
    EXPECT_EQ(choice.folder, test.folder) << test.name;
    EXPECT_EQ(choice.source, test.source) << test.name;
  }
}

#ifndef _WIN32
TEST(DataFolderChoice, UserFolderFollowsXdgDataHomeThenHome) {
  // A null value stands for a variable that was not set, which is not the same as one set to an
  // empty string.
  const auto restore = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  // The values are copied into strings because a later setenv or unsetenv may invalidate the
  // pointer that getenv returned.
  const std::string old_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const bool had_xdg = std::getenv("XDG_DATA_HOME") != nullptr;
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/x/share", 1);
  // EXPECT and not ASSERT, so that a mismatch does not leave the test before the variables are put
  // back.
  EXPECT_EQ(UserDataFolder(), "/x/share/zorvik");
  setenv("XDG_DATA_HOME", "relative/share", 1);  // to be ignored, by the XDG rules
  EXPECT_EQ(UserDataFolder(), "/home/someone/.local/share/zorvik");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(UserDataFolder(), "/home/someone/.local/share/zorvik");
  restore("XDG_DATA_HOME", had_xdg ? old_xdg.c_str() : nullptr);
  restore("HOME", old_home.c_str());
}
#endif

}  // namespace
}  // namespace zorvik
