/*
 * Turns a failed update into an end code and the Japanese text that explains it. FailedFetch tests
 * for a cancel, then for unreachable servers, and treats the rest as a plain failure built from
 * the failure's own details; each text closes with or includes the data folder's path.
 */
#include "ui/fetch/fetch_outcome.hpp"

#include "ui/window_text.hpp"

namespace zorvik {
namespace {

std::u16string FolderLine(const std::filesystem::path& data_folder) {
  return u"\n\nデータフォルダー:\n    " + FullPathText(data_folder);
}

// Each name brings its own line break in front, so the list can follow a heading that ends without
// one.
std::u16string JoinedNames(const std::vector<std::string>& names) {
  std::u16string text;
  for (const std::string& name : names) {
    text += u"\n    ";
    text += Utf8ToUtf16(name);
  }
  return text;
}

}  // namespace

FetchOutcome FailedFetch(const UpdateFailure& failure, bool cancelled,
                         const std::filesystem::path& data_folder) {
  // Tested before the failure's details, so a cancelled fetch is reported as kCancelled even when
  // `unreachable` is set too.
  if (cancelled) {
    return {FetchEnd::kCancelled,
            u"統計ファイルの取得をキャンセルしました。"
            u"データフォルダーは変更されていません。" +
                FolderLine(data_folder)};
  }
  if (failure.unreachable) {
    return {FetchEnd::kUnreachable,
            u"レジストリのサーバーに接続できませんでした。"
            u"インターネットに接続されているか確認してください。" +
                FolderLine(data_folder) +
                u"\n\nインターネットに接続できないコンピューターでは、別のコンピューターで "
                u"5 つの delegated-*-latest ファイルをダウンロードし、"
                u"zorvik-update --from フォルダー で取り込んでください。"};
  }
  std::u16string text = u"統計ファイルを取得できませんでした。\n\n";
  // The location gets a line of its own above the reason, and no blank line is left when there is
  // none.
  if (!failure.location.empty()) {
    text += Utf8ToUtf16(failure.location);
    text += u'\n';
  }
  text += Utf8ToUtf16(failure.reason);
  if (failure.left_new.empty()) {
    text += u"\n\nデータフォルダーは変更されていません。";
  } else {
    text += u"\n\n次のファイルは新しい内容になっています（内容は検証済みです）:";
    text += JoinedNames(failure.left_new);
  }
  text += FolderLine(data_folder);
  return {FetchEnd::kFailed, std::move(text)};
}

}  // namespace zorvik
