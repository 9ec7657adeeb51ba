#include "update/update_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "test_folder.hpp"

namespace zorvik {
namespace {

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `check` as an ordinary user: in a child process that has become the user nobody when
// this one is root, since root may write any folder. True when `check` passed.
bool PassesAsOrdinaryUser(const std::function<bool()>& check) {
  if (geteuid() != 0) {
    return check();
  }
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      _exit(2);
    }
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class UpdateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to the ordinary user the checks may run as.
    std::filesystem::permissions(root_.path(), std::filesystem::perms::all);
    std::filesystem::create_directory(shared_);
    std::ofstream(shared_ / "cc.vorn", std::ios::binary) << "Japan\tJP\r\n";
  }
  void MakeSharedReadOnly() {
    std::filesystem::permissions(
        shared_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                     std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  }

  testing::TestFolder root_;
  std::filesystem::path shared_ = root_.path() / "shared";
  std::filesystem::path users_ = root_.path() / "home" / "zorvik";
};

TEST_F(UpdateFolderTest, AWritableFolderOrOneNamedOnPurposeIsUpdatedItself) {
  const UpdateFolder writable = ChooseUpdateFolder(shared_, users_);
  EXPECT_EQ(writable.folder, shared_);
  EXPECT_EQ(writable.kind, UpdateFolder::Kind::kAsChosen);

  MakeSharedReadOnly();
  EXPECT_TRUE(PassesAsOrdinaryUser([&] {
    const UpdateFolder named = ChooseUpdateFolder(shared_, {});
    return named.folder == shared_ && named.kind == UpdateFolder::Kind::kAsChosen;
  }));
  EXPECT_FALSE(std::filesystem::exists(users_));
}

TEST_F(UpdateFolderTest, ASharedFolderThatCannotBeWrittenGivesWayToTheUsersOwn) {
  MakeSharedReadOnly();
  EXPECT_TRUE(PassesAsOrdinaryUser([&] {
    const UpdateFolder chosen = ChooseUpdateFolder(shared_, users_);
    // Choosing makes nothing: a user who declines the fetch is left no folder.
    return chosen.folder == users_ && chosen.kind == UpdateFolder::Kind::kUsersInstead &&
           !std::filesystem::exists(users_) && PrepareUsersFolder(users_, shared_);
  }));
  EXPECT_EQ(Contents(users_ / "cc.vorn"), "Japan\tJP\r\n");
  // The shared folder is as it was: its country file alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared_),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(UpdateFolderTest, TheUsersOwnCountryFileIsKept) {
  std::filesystem::create_directories(users_);
  std::ofstream(users_ / "cc.vorn", std::ios::binary) << "Mine\tJP\r\n";
  EXPECT_TRUE(PrepareUsersFolder(users_, shared_));
  EXPECT_EQ(Contents(users_ / "cc.vorn"), "Mine\tJP\r\n");
}

TEST_F(UpdateFolderTest, AUsersFolderThatCannotBeMadeIsSaid) {
  std::ofstream(root_.path() / "home", std::ios::binary) << "a file where the folder would go";
  EXPECT_FALSE(PrepareUsersFolder(users_, shared_));
}

}  // namespace
}  // namespace zorvik
