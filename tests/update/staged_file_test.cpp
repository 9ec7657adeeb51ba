/*
 * Takes StagedFile through its life in a temporary folder: Write puts the new contents beside the
 * target, Commit swaps them in and keeps the old file aside, and then either DropBackup removes
 * that backup or Restore puts it back. Most checks compare snapshots of the folder, so a stray
 * file fails a test just as wrong contents do. The last test covers IsLeftoverOf, which tells such
 * side files by their names.
 */
#include "update/staged_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_folder.hpp"
#include "update/registry_fixtures.hpp"

namespace zorvik {
namespace {

using testing::Snapshot;
using testing::TestFolder;

TEST(StagedFile, CommitReplacesTheTargetAndDropBackupLeavesNothingElse) {
  const TestFolder folder;
  const auto target = folder.Write("file.vorn", "old\n");
  auto staged = StagedFile::Write(target, "new\n");
  ASSERT_TRUE(staged.has_value()) << staged.error().reason;
  // Staged in the target's own folder, hence on the same file system, where a rename can put it in
  // place without copying.
  EXPECT_EQ(staged->staged_path().parent_path(), folder.path());
  EXPECT_EQ(Snapshot(folder.path()).at("file.vorn"), "old\n") << "untouched until committed";
  EXPECT_EQ(staged->Commit(), std::nullopt);
  EXPECT_EQ(Snapshot(folder.path()).size(), 2U) << "the old file kept aside";
  staged->DropBackup();
  const auto files = Snapshot(folder.path());
  EXPECT_EQ(files.size(), 1U);
  EXPECT_EQ(files.at("file.vorn"), "new\n");
}

TEST(StagedFile, CreatesTheTargetWhenThereIsNone) {
  const TestFolder folder;
  auto staged = StagedFile::Write(folder.path() / "file.vorn", "new\n");
  ASSERT_TRUE(staged.has_value()) << staged.error().reason;
  EXPECT_EQ(staged->Commit(), std::nullopt);
  EXPECT_EQ(Snapshot(folder.path()).at("file.vorn"), "new\n");
}

// Two writes for one target must not share a side file, and neither may outlive its object unless
// committed.
TEST(StagedFile, UncommittedFileGoesWithTheObject) {
  const TestFolder folder;
  const auto target = folder.Write("file.vorn", "old\n");
  {
    auto first = StagedFile::Write(target, "one\n");
    auto second = StagedFile::Write(target, "two\n");
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_NE(first->staged_path(), second->staged_path());
    // The old target and the two staged files.
    EXPECT_EQ(Snapshot(folder.path()).size(), 3U);
    // The move hands the staged file to `moved`, whose destructor removes it at the end of this
    // block; `first` is left with nothing to clean up.
    StagedFile moved = std::move(first).value();
  }
  const auto files = Snapshot(folder.path());
  EXPECT_EQ(files.size(), 1U);
  EXPECT_EQ(files.at("file.vorn"), "old\n");
}

// Write fails at once when the parent folder is missing, as it does not create one. A target that
// cannot be replaced is found out only by Commit.
TEST(StagedFile, FailuresNameThePath) {
  const TestFolder folder;
  const auto missing = StagedFile::Write(folder.path() / "absent" / "file.vorn", "new\n");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().reason.find("absent"), std::string::npos) << missing.error().reason;

  // A folder in the target's place cannot be renamed over.
  std::filesystem::create_directory(folder.path() / "file.vorn");
  folder.Write("file.vorn/inside", "x");
  auto staged = StagedFile::Write(folder.path() / "file.vorn", "new\n");
  ASSERT_TRUE(staged.has_value()) << staged.error().reason;
  const auto error = staged->Commit();
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->reason.find("file.vorn"), std::string::npos) << error->reason;
}

// Without an old file, going back means removing the new one, so the folder must end up empty
// again.
TEST(StagedFile, RestoreGivesTheOldContentsBack) {
  for (const bool had_old_file : {true, false}) {
    const TestFolder folder;
    const auto target = folder.path() / "file.vorn";
    if (had_old_file) {
      folder.Write("file.vorn", "old\n");
    }
    const auto before = Snapshot(folder.path());
    auto staged = StagedFile::Write(target, "new\n");
    ASSERT_TRUE(staged.has_value()) << staged.error().reason;
    ASSERT_EQ(staged->Commit(), std::nullopt);
    EXPECT_EQ(Snapshot(folder.path()).at("file.vorn"), "new\n");
    EXPECT_EQ(staged->Restore(), std::nullopt);
    // Equal snapshots also show that neither the staged file nor the backup is left.
    EXPECT_EQ(Snapshot(folder.path()), before) << "had an old file: " << had_old_file;
  }
}

TEST(StagedFile, ItsOwnFilesAreToldByTheirNames) {
  const TestFolder folder;
  const auto target = folder.Write("file.vorn", "old\n");
  auto staged = StagedFile::Write(target, "new\n");
  ASSERT_TRUE(staged.has_value()) << staged.error().reason;
  EXPECT_TRUE(IsLeftoverOf(staged->staged_path().filename().string(), "file.vorn"));
  ASSERT_EQ(staged->Commit(), std::nullopt);
  // Commit has left two files here, the target and its backup, and only the backup may count as a
  // leftover.
  for (const auto& [name, bytes] : Snapshot(folder.path())) {
    EXPECT_EQ(IsLeftoverOf(name, "file.vorn"), name != "file.vorn") << name;
  }
  // A leftover is the target's name, then .tmp- or .old-, then exactly six lower-case letters or
  // digits. The xfile row has the same total length as a real leftover, 20 characters, so a check
  // of length and ending alone would not do.
  const struct {
    const char* name;
    bool leftover;
  } cases[] = {
      {"file.vorn.tmp-0a9z3x", true},
      {"file.vorn.old-abcdef", true},
      {"file.vorn.tmp-abcde", false},
      {"file.vorn.tmp-abcdefg", false},
      {"file.vorn.tmp-ABCDEF", false},
      {"file.vorn.bak-abcdef", false},
      {"file.vorn", false},
      {"other.vorn.tmp-abcdef", false},
      {"xfile.vorn.tmp-abcde", false},
      {"file.vorn.tmp-abc.de", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLeftoverOf(c.name, "file.vorn"), c.leftover) << c.name;
  }
}

}  // namespace
}  // namespace zorvik
