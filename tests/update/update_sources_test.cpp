/*
 * Checks how the list of registry statistics sources is built, either from a mirror's base URL or
 * from the files present in a local folder. The tests rely on a fixed order of entries: afrinic,
 * apnic, arin, lacnic, ripencc at indexes 0 to 4. Folder tests create mostly empty files, since
 * the choice rests on names and file kinds, and then check either the chosen paths or the exact
 * wording of the error.
 */
#include "update/update_sources.hpp"

#include <gtest/gtest.h>

#include "test_folder.hpp"
#include "update/system_fixtures.hpp"

namespace zorvik {
namespace {

using testing::TestFolder;

TEST(MirrorSources, PutsThePublishedNamesUnderTheBaseUrl) {
  // With or without a trailing slash on the base, the result must hold exactly one slash before
  // the file name.
  for (const char* base : {"http://mirror.example/rir", "http://mirror.example/rir/"}) {
    const UpdateSources sources = MirrorSources(base);
    EXPECT_EQ(sources[2].location, "http://mirror.example/rir/delegated-arin-extended-latest");
    EXPECT_EQ(sources[2].digest_location,
              "http://mirror.example/rir/delegated-arin-extended-latest.md5");
    // Only the arin name checked here carries "extended"; ripencc uses the plain one.
    EXPECT_EQ(sources[4].location, "http://mirror.example/rir/delegated-ripencc-latest");
    EXPECT_FALSE(sources[4].local);
  }
}

// Each registry gets a different mix of candidate names, so one pass covers a sole candidate as
// well as a choice between two.
TEST(FolderSources, FindsEachFileUnderAnyOfItsNames) {
  const TestFolder folder;
  folder.Write("delegated-afrinic-extended-latest", "");
  folder.Write("delegated-apnic-latest.vorn", "");
  folder.Write("delegated-arin-latest", "");
  folder.Write("delegated-arin-extended-latest", "");  // preferred: what ARIN publishes
  folder.Write("delegated-arin-extended-latest.md5", "");
  folder.Write("delegated-lacnic-latest", "");
  folder.Write("delegated-lacnic-latest.vorn", "");  // the registry's name comes first
  folder.Write("delegated-ripencc-latest", "");
  const auto sources = FolderSources(folder.path());
  ASSERT_TRUE(sources.has_value()) << sources.error().reason;
  const char* expected[] = {"delegated-afrinic-extended-latest", "delegated-apnic-latest.vorn",
                            "delegated-arin-extended-latest", "delegated-lacnic-latest",
                            "delegated-ripencc-latest"};
  for (std::size_t i = 0; i < sources->size(); ++i) {
    EXPECT_EQ((*sources)[i].location, (folder.path() / expected[i]).string());
    EXPECT_TRUE((*sources)[i].local);
    // The registry number equals the position in the list, which lets code go from an entry to its
    // registry by index.
    EXPECT_EQ((*sources)[i].registry, i);
  }
  EXPECT_EQ((*sources)[2].digest_location,
            (folder.path() / "delegated-arin-extended-latest.md5").string());
  // No .md5 file lies beside the apnic file, and that is shown by an empty digest location, not by
  // an error.
  EXPECT_EQ((*sources)[1].digest_location, "");
}

TEST(FolderSources, NamesEveryMissingFile) {
  const TestFolder folder;
  folder.Write("delegated-afrinic-latest", "");
  folder.Write("delegated-lacnic-latest", "");
  folder.Write("delegated-ripencc-latest", "");
  const auto sources = FolderSources(folder.path());
  ASSERT_FALSE(sources.has_value());
  // The message lists the candidate names in order of preference: apnic's plain name leads, while
  // arin's extended one does.
  EXPECT_NE(
      sources.error().reason.find("lacks the statistics of apnic (delegated-apnic-latest, "
                                  "delegated-apnic-extended-latest, delegated-apnic-latest.vorn)"),
      std::string::npos)
      << sources.error().reason;
  EXPECT_NE(sources.error().reason.find("; arin (delegated-arin-extended-latest, "),
            std::string::npos)
      << sources.error().reason;
  // A registry whose file was found must not appear among the missing.
  EXPECT_EQ(sources.error().reason.find("lacnic"), std::string::npos) << sources.error().reason;
}

TEST(FolderSources, NamesWhatIsNotAFile) {
  const TestFolder folder;
  for (const char* name : {"delegated-afrinic-latest", "delegated-arin-latest",
                           "delegated-lacnic-latest", "delegated-ripencc-latest"}) {
    folder.Write(name, "");
  }
  // A folder under a candidate name is reported as such only while no other apnic name offers a
  // file.
  std::filesystem::create_directory(folder.path() / "delegated-apnic-latest");
  // The helper returns the words for what it made, and these complete the expected message.
  const std::string kind =
      testing::MakeOtherThanAFile(folder.path() / "delegated-ripencc-latest.md5");
  const auto sources = FolderSources(folder.path());
  ASSERT_FALSE(sources.has_value());
  EXPECT_EQ(sources.error().reason,
            (folder.path() / "delegated-apnic-latest").string() + " is a folder; " +
                (folder.path() / "delegated-ripencc-latest.md5").string() + " is " + kind)
      << "named for what they are; the digest file is not passed over";

  // A file under another of the registry's names is taken instead.
  folder.Write("delegated-apnic-latest.vorn", "");
  // The digest obstacle has to go, as it alone would still fail the call; the apnic folder stays,
  // to show that it is now skipped.
  std::filesystem::remove_all(folder.path() / "delegated-ripencc-latest.md5");
  const auto found = FolderSources(folder.path());
  ASSERT_TRUE(found.has_value()) << found.error().reason;
  EXPECT_EQ((*found)[1].location, (folder.path() / "delegated-apnic-latest.vorn").string());
}

}  // namespace
}  // namespace zorvik
