#include "ui/fetch/data_fetch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/data_folder.hpp"
#include "data/load_error.hpp"
#include "test_folder.hpp"
#include "ui/window_text.hpp"
#include "update/loopback_server.hpp"
#include "update/registry_fixtures.hpp"

namespace zorvik {
namespace {

using testing::ClosedLoopbackUrl;
using testing::LoopbackServer;
using testing::NewStatistics;
using testing::Reply;
using testing::ServeGoodSet;
using testing::Snapshot;
using testing::TestFolder;

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

// The window's side of a fetch, as a window plays it: each wake posts to a queue, and the
// window's thread takes the news when it gets to them.
class WindowThread {
 public:
  void Wake() {
    const std::lock_guard lock(mutex_);
    ++posted_;
    changed_.notify_all();
  }

  // Takes the news after every wake until the outcome comes; `on_news` sees each batch.
  FetchOutcome RunUntilOver(DataFetch& fetch,
                            const std::function<void(const FetchNews&)>& on_news = {}) {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return posted_ > 0; });
        --posted_;
      }
      const FetchNews news = fetch.Take();
      if (on_news) {
        on_news(news);
      }
      if (news.outcome) {
        return *news.outcome;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int posted_ = 0;
};

class DataFetchTest : public ::testing::Test {
 protected:
  LoopbackServer server_;
  TestFolder folder_;
  WindowThread window_;
};

TEST_F(DataFetchTest, BringsTheFilesShowingEachFilesBytes) {
  ServeGoodSet(server_);
  std::vector<FetchProgress> seen;
  DataFetch fetch(folder_.path(), MirrorSources(server_.base_url()), testing::OneQuickTry(),
                  [this] { window_.Wake(); });
  // The news that brings the outcome holds the last progress too, which a window that was slow
  // to take the news before it sees only there.
  const FetchOutcome outcome = window_.RunUntilOver(fetch, [&](const FetchNews& news) {
    if (news.progress.file_number > 0) {
      seen.push_back(news.progress);
    }
  });
  EXPECT_EQ(outcome.end, FetchEnd::kFetched);
  EXPECT_TRUE(outcome.message.empty());
  const auto files = NewStatistics();
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    EXPECT_EQ(Snapshot(folder_.path())[std::string(kRegistryFiles[i].file_name)], files[i]);
  }
  ASSERT_FALSE(seen.empty());
  // Numbered in order, each with its bytes so far within its size.
  int number = 0;
  for (const FetchProgress& progress : seen) {
    EXPECT_GE(progress.file_number, number);
    number = progress.file_number;
    EXPECT_EQ(progress.file, testing::kPublishedNames.at(progress.file_number - 1));
    EXPECT_LE(progress.received, progress.total);
  }
  EXPECT_EQ(seen.back().file_number, 5);
  EXPECT_EQ(seen.back().received, files[4].size());
}

TEST_F(DataFetchTest, WakesTheWindowOnceUntilItTakesTheNews) {
  ServeGoodSet(server_);
  std::atomic<int> wakes = 0;
  DataFetch fetch(folder_.path(), MirrorSources(server_.base_url()), testing::OneQuickTry(),
                  [&] { ++wakes; });
  const FetchOutcome outcome = fetch.Wait();
  EXPECT_EQ(outcome.end, FetchEnd::kFetched);
  // Five files' progress and the end, and never a second message in the queue.
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(fetch.Take().outcome.has_value());
}

TEST_F(DataFetchTest, UnreachableServersAreToldInJapaneseWithTheDataFolder) {
  std::filesystem::path folder = folder_.path();
  DataFetch fetch(folder, MirrorSources(ClosedLoopbackUrl()), testing::OneQuickTry(),
                  [this] { window_.Wake(); });
  const FetchOutcome outcome = window_.RunUntilOver(fetch);
  EXPECT_EQ(outcome.end, FetchEnd::kUnreachable);
  EXPECT_TRUE(Contains(outcome.message, u"レジストリのサーバーに接続できませんでした。"));
  EXPECT_TRUE(
      Contains(outcome.message, u"データフォルダー:\n    " + Utf8ToUtf16(PathText(folder))));
  EXPECT_TRUE(Snapshot(folder).empty());
}

TEST_F(DataFetchTest, CancelStopsATransferMidwayAndChangesNothing) {
  ServeGoodSet(server_);
  // APNIC's file crawls, so that the cancel comes while it arrives.
  Reply slow{200, NewStatistics()[1]};
  slow.trickle_pause = std::chrono::milliseconds(200);
  server_.Serve("/delegated-apnic-latest", slow);
  folder_.Write("delegated-apnic-latest.vorn", "old");
  const auto before = Snapshot(folder_.path());

  DataFetch fetch(folder_.path(), MirrorSources(server_.base_url()), testing::OneQuickTry(),
                  [this] { window_.Wake(); });
  const auto started = std::chrono::steady_clock::now();
  const FetchOutcome outcome = window_.RunUntilOver(fetch, [&](const FetchNews& news) {
    if (news.progress.file == "delegated-apnic-latest") {
      fetch.Cancel();
    }
  });
  EXPECT_EQ(outcome.end, FetchEnd::kCancelled);
  EXPECT_TRUE(Contains(outcome.message, u"キャンセルしました"));
  EXPECT_EQ(Snapshot(folder_.path()), before);
  // Not the whole trickle of a hundred-odd bytes, 200 ms each.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(DataFetchTest, AFileThatFailsItsCheckIsNamedAndNothingChanges) {
  ServeGoodSet(server_);
  // An error page, and a digest that matches it: only reading it tells.
  const std::string page = "<html><body>Service Unavailable</body></html>\n";
  server_.Serve("/delegated-lacnic-latest", {200, page});
  server_.Serve("/delegated-lacnic-latest.md5", {200, Md5Hex(page) + "\n"});
  DataFetch fetch(folder_.path(), MirrorSources(server_.base_url()), testing::OneQuickTry(),
                  [this] { window_.Wake(); });
  const FetchOutcome outcome = window_.RunUntilOver(fetch);
  EXPECT_EQ(outcome.end, FetchEnd::kFailed);
  EXPECT_TRUE(Contains(outcome.message, u"統計ファイルを取得できませんでした。"));
  EXPECT_TRUE(Contains(outcome.message, u"delegated-lacnic-latest"));
  EXPECT_TRUE(Contains(outcome.message, u"データフォルダーは変更されていません。"));
  EXPECT_TRUE(Snapshot(folder_.path()).empty());
}

TEST_F(DataFetchTest, GoingAwayMidwayCancelsAndWaitsForTheThread) {
  Reply stall;
  stall.stall = true;
  server_.Serve("/delegated-afrinic-latest.md5", stall);
  const auto started = std::chrono::steady_clock::now();
  {
    const DataFetch fetch(folder_.path(), MirrorSources(server_.base_url()), testing::OneQuickTry(),
                          {});
    while (server_.requests().empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(Snapshot(folder_.path()).empty());
}

}  // namespace
}  // namespace zorvik
