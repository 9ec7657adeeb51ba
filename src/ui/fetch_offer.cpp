/*
 * Decides whether a failed load can be answered by fetching registry files, and words the offer
 * and the progress text. RegistryFilesToFetch gives the names that FetchOfferMessage lists; an
 * empty result means there is nothing to offer.
 */
#include "ui/fetch_offer.hpp"

#include <system_error>

#include "data/data_folder.hpp"
#include "ui/window_text.hpp"

namespace zorvik {

std::vector<std::string_view> RegistryFilesToFetch(const LoadError& error,
                                                   const std::filesystem::path& data_folder) {
  if (error.kind != LoadFailureKind::kNotFound) {
    return {};
  }
  bool is_registry_file = false;
  for (const RegistryFile& file : kRegistryFiles) {
    // Paths are compared as written, not resolved: the error must spell the file as `data_folder`
    // / name, or no offer is made.
    is_registry_file = is_registry_file || error.path == data_folder / file.file_name;
  }
  std::error_code status_error;
  // The error_code overload returns false instead of throwing, so a folder that is missing or
  // cannot be examined also ends here without an offer.
  if (!is_registry_file || !std::filesystem::is_directory(data_folder, status_error)) {
    return {};
  }
  // The load stops at the first missing file; the offer names all of them.
  std::vector<std::string_view> missing;
  for (const RegistryFile& file : kRegistryFiles) {
    // symlink_status does not follow links, so a link whose target is gone counts as present and
    // is not listed.
    const auto status = std::filesystem::symlink_status(data_folder / file.file_name, status_error);
    // A status that cannot be read has another type than not_found, so that file is left out as
    // well.
    if (status.type() == std::filesystem::file_type::not_found) {
      missing.push_back(file.file_name);
    }
  }
  return missing;
}

std::u16string FetchOfferMessage(const std::vector<std::string_view>& missing,
                                 const std::filesystem::path& data_folder) {
  std::u16string text =
      u"IPアドレスの割り振り情報（地域インターネットレジストリの統計ファイル）が"
      u"データフォルダーにありません。\n\n";
  text += u"見つからないファイル:\n";
  for (const std::string_view file : missing) {
    text += u"    ";
    text += Utf8ToUtf16(file);
    text += u'\n';
  }
  text += u"\nデータフォルダー:\n    ";
  text += FullPathText(data_folder);
  text += u"\n\n今すぐインターネットから取得しますか？";
  return text;
}

std::u16string FetchProgressMessage(const FetchProgress& progress) {
  // No file has been named yet, so there is no number or byte count to show.
  if (progress.file.empty()) {
    return u"レジストリのサーバーに接続しています...";
  }
  std::u16string text = Utf8ToUtf16(progress.file);
  text += u" を取得しています... (";
  text += Utf8ToUtf16(std::to_string(progress.file_number));
  text += u"/";
  text += Utf8ToUtf16(std::to_string(kRegistryFiles.size()));
  text += u")\n";
  text += GroupedNumber(progress.received);
  // A total of 0 means the size is unknown; the text then gives the bytes received alone.
  if (progress.total != 0) {
    text += u" / ";
    text += GroupedNumber(progress.total);
  }
  text += u" バイト";
  return text;
}

}  // namespace zorvik
