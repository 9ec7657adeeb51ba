#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/load_error.hpp"

namespace zorvik {

// The registry files missing from `data_folder`, when a missing registry file is why its load
// failed: then the window offers to fetch them. Empty for every other failure, a missing
// country file included, since that one ships with the program and no registry has it.
std::vector<std::string_view> RegistryFilesToFetch(const LoadError& error,
                                                   const std::filesystem::path& data_folder);

// The offer: an error box with はい and いいえ, はい fetching the files.
inline constexpr std::u16string_view kFetchOfferYes = u"はい";
inline constexpr std::u16string_view kFetchOfferNo = u"いいえ";
std::u16string FetchOfferMessage(const std::vector<std::string_view>& missing,
                                 const std::filesystem::path& data_folder);

// The progress dialog while the files arrive.
inline constexpr std::u16string_view kFetchProgressTitle = u"統計ファイルの取得";
inline constexpr std::u16string_view kFetchCancel = u"キャンセル";

// Where the fetch has got to: the file arriving (empty before the first byte), which of the
// files it is, counted from 1, and its bytes so far and in all (0 when the server did not say).
struct FetchProgress {
  std::string file;
  int file_number = 0;
  std::uint64_t received = 0;
  std::uint64_t total = 0;
};
std::u16string FetchProgressMessage(const FetchProgress& progress);

}  // namespace zorvik
