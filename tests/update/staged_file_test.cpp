#include "update/staged_file.hpp"

#include <gtest/gtest.h>

#include "test_folder.hpp"
#include "update/registry_fixtures.hpp"

namespace zorvik {
namespace {

using testing::Snapshot;
using testing::TestFolder;

TEST(StagedFile, CommitReplacesTheTargetAndLeavesNothingElse) {
  const TestFolder folder;
  const auto target = folder.Write("file.vorn", "old\n");
  auto staged = StagedFile::Write(target, "new\n");
  ASSERT_TRUE(staged.has_value()) << staged.error();
  EXPECT_EQ(staged->staged_path().parent_path(), folder.path());
  EXPECT_EQ(Snapshot(folder.path()).at("file.vorn"), "old\n") << "untouched until committed";
  EXPECT_EQ(staged->Commit(), std::nullopt);
  const auto files = Snapshot(folder.path());
  EXPECT_EQ(files.size(), 1U);
  EXPECT_EQ(files.at("file.vorn"), "new\n");
}

TEST(StagedFile, CreatesTheTargetWhenThereIsNone) {
  const TestFolder folder;
  auto staged = StagedFile::Write(folder.path() / "file.vorn", "new\n");
  ASSERT_TRUE(staged.has_value()) << staged.error();
  EXPECT_EQ(staged->Commit(), std::nullopt);
  EXPECT_EQ(Snapshot(folder.path()).at("file.vorn"), "new\n");
}

TEST(StagedFile, UncommittedFileGoesWithTheObject) {
  const TestFolder folder;
  const auto target = folder.Write("file.vorn", "old\n");
  {
    auto first = StagedFile::Write(target, "one\n");
    auto second = StagedFile::Write(target, "two\n");
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_NE(first->staged_path(), second->staged_path());
    EXPECT_EQ(Snapshot(folder.path()).size(), 3U);
    StagedFile moved = std::move(first).value();
  }
  const auto files = Snapshot(folder.path());
  EXPECT_EQ(files.size(), 1U);
  EXPECT_EQ(files.at("file.vorn"), "old\n");
}

TEST(StagedFile, FailuresNameThePath) {
  const TestFolder folder;
  const auto missing = StagedFile::Write(folder.path() / "absent" / "file.vorn", "new\n");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("absent"), std::string::npos) << missing.error();

  // A folder in the target's place cannot be renamed over.
  std::filesystem::create_directory(folder.path() / "file.vorn");
  folder.Write("file.vorn/inside", "x");
  auto staged = StagedFile::Write(folder.path() / "file.vorn", "new\n");
  ASSERT_TRUE(staged.has_value()) << staged.error();
  const auto error = staged->Commit();
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("file.vorn"), std::string::npos) << *error;
}

}  // namespace
}  // namespace zorvik
