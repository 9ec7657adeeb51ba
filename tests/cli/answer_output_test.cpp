#include "cli/answer_output.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "temp_files.hpp"
#include "test_folder.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvik {
namespace {

using testing::Contents;
using testing::EmptyFile;
using testing::TempFile;

// Enough for several writes, each more than a page.
std::string Answers(char fill) { return std::string(300'000, fill) + "\n"; }

// Pieces written together keep their order, empty ones and more than one call takes among them.
TEST(AnswerOutput, WritesAfterWhatTheStreamHeld) {
  const TempFile file = EmptyFile();
  std::fputs("held\n", file.get());
  std::vector<std::string> many;
  std::string expected = "held\n" + Answers('a') + Answers('b');
  for (int i = 0; i < 40; ++i) {
    many.push_back(i % 7 == 3 ? "" : std::to_string(i) + "\n");
    expected += many.back();
  }
  {
    AnswerOutput output(file.get());
    ASSERT_TRUE(output.Write(Answers('a')));
    ASSERT_TRUE(output.Write(""));
    const std::string b = Answers('b');
    const std::array<std::string_view, 3> pieces{"", b, ""};
    ASSERT_TRUE(output.Write(pieces));
    const std::vector<std::string_view> views(many.begin(), many.end());
    ASSERT_TRUE(output.Write(views));
  }
  std::fputs("after\n", file.get());
  EXPECT_EQ(Contents(file.get()), expected + "after\n");
}

#ifndef _WIN32
// A stream without a descriptor takes the bytes through its own writes.
TEST(AnswerOutput, WritesToAStreamWithoutADescriptor) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&text, &size);
  ASSERT_NE(memory, nullptr);
  std::fputs("held\n", memory);
  {
    AnswerOutput output(memory);
    ASSERT_TRUE(output.Write(Answers('a')));
  }
  std::fclose(memory);
  EXPECT_EQ(std::string(text, size), "held\n" + Answers('a'));
  std::free(text);
}

// Bytes of the file that its blocks hold beyond its size, rounded up to whole pages.
long long HeldPastTheEnd(int descriptor) {
  struct stat status {};
  EXPECT_EQ(fstat(descriptor, &status), 0);
  const long long pages = (static_cast<long long>(status.st_size) + 4095) / 4096 * 4096;
  return static_cast<long long>(status.st_blocks) * 512 - pages;
}

// Whatever was held for the writes is given back at the end, in every way the answers share a
// file: alone, with the messages through the same descriptor (2>&1), and in append mode.
TEST(AnswerOutput, HoldsNoBlocksPastTheEndOnceFinished) {
  const testing::TestFolder folder;
  struct Case {
    const char* name;
    bool messages_beside;
    bool append;
  };
  for (const Case& c : {Case{"alone", false, false}, Case{"beside messages", true, false},
                        Case{"appending", false, true}}) {
    SCOPED_TRACE(c.name);
    const auto path = folder.Write(std::string(c.name) + ".txt", c.append ? "before\n" : "");
    std::FILE* file = std::fopen(path.string().c_str(), c.append ? "a" : "w");
    ASSERT_NE(file, nullptr);
    std::FILE* messages = c.messages_beside ? fdopen(dup(fileno(file)), "w") : nullptr;
    bool held = false;
    {
      AnswerOutput output(file);
      for (char fill = 'a'; fill < 'e'; ++fill) {
        ASSERT_TRUE(output.Write(Answers(fill)));
        held = held || HeldPastTheEnd(fileno(file)) > 0;
        if (messages != nullptr) {
          std::fputs("message\n", messages);
          std::fflush(messages);
        }
      }
    }
    EXPECT_LE(HeldPastTheEnd(fileno(file)), 16 * 1024);
    if (c.append) {
      EXPECT_FALSE(held);
    }
    if (messages != nullptr) {
      std::fclose(messages);
    }
    std::fclose(file);
    std::string expected = c.append ? "before\n" : "";
    for (char fill = 'a'; fill < 'e'; ++fill) {
      expected += Answers(fill) + (c.messages_beside ? "message\n" : "");
    }
    EXPECT_EQ(testing::ReadFile(path), expected);
  }
}

// Where another writer has put bytes past the answers' end, the file is left as it is.
TEST(AnswerOutput, LeavesAFileThatGrewPastItsWrites) {
  const testing::TestFolder folder;
  const auto path = folder.Write("shared.txt", "");
  std::FILE* file = std::fopen(path.string().c_str(), "w");
  ASSERT_NE(file, nullptr);
  const int other = open(path.string().c_str(), O_WRONLY);
  ASSERT_GE(other, 0);
  {
    AnswerOutput output(file);
    ASSERT_TRUE(output.Write(Answers('a')));
    const std::string theirs = "theirs\n";
    ASSERT_EQ(
        pwrite(other, theirs.data(), theirs.size(), static_cast<off_t>(Answers('a').size() + 10)),
        static_cast<ssize_t>(theirs.size()));
  }
  close(other);
  std::fclose(file);
  EXPECT_EQ(testing::ReadFile(path), Answers('a') + std::string(10, '\0') + "theirs\n");
}
#endif

}  // namespace
}  // namespace zorvik
