/*
 * Builds the error box text for a failed load from the error's kind, path, line and reason.
 * LoadFailureMessage puts the explanation from WhatFailed between a fixed heading and the file's
 * path. For a file with the wrong contents, the explanation also names the registry when the file
 * name identifies one.
 */
#include "ui/load_failure_text.hpp"

#include <array>
#include <string_view>

#include "data/data_folder.hpp"
#include "data/file_access.hpp"
#include "ui/window_text.hpp"

namespace zorvik {
namespace {

// The registries as their names are written, in the order of kRegistryFiles.
constexpr std::array<std::u16string_view, kRegistryFiles.size()> kRegistryNames{
    u"AFRINIC", u"APNIC", u"ARIN", u"LACNIC", u"RIPE NCC"};

// The registry a data file is named for, if it is one of the five.
std::u16string_view RegistryNamedBy(const std::filesystem::path& path) {
  // Just the last part of the path is compared, so a registry file is recognised in any folder,
  // but its name must match exactly.
  const std::string name = PathText(path.filename());
  for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
    if (name == kRegistryFiles[i].file_name) {
      // The two arrays are matched by index, so reordering one without the other would name the
      // wrong registry.
      return kRegistryNames[i];
    }
  }
  return {};
}

std::u16string WhatFailed(const LoadError& error) {
  // Kinds with a text of their own return from the switch; kOther leaves it for the general text
  // at the end, which carries the reason.
  switch (error.kind) {
    case LoadFailureKind::kNotFound:
      return u"ファイルが見つかりません。";
    case LoadFailureKind::kNoPermission:
      return u"ファイルを読み取る権限がありません。";
    case LoadFailureKind::kFolder:
      return u"ファイルではなくフォルダーです。";
    case LoadFailureKind::kNotRegularFile:
      return u"通常のファイルではありません（デバイスやパイプなど）。";
    case LoadFailureKind::kTooLarge:
      // Shifting right by 20 divides the byte limit by 1,048,576 and drops any remainder:
      // 3,145,728 bytes would show as 3.
      return u"ファイルが大きすぎます。データファイルは " + GroupedNumber(kLargestDataFile >> 20) +
             u" MB までです。";
    case LoadFailureKind::kNotRegistryFile: {
      const std::u16string_view registry = RegistryNamedBy(error.path);
      // An empty name means the file is not named like a registry's, so the text speaks of
      // statistics files in general.
      if (registry.empty()) {
        return u"IPアドレスの割り振り情報（統計ファイル）ではありません。";
      }
      // The view is copied into a string because the concatenation needs one on its left.
      return std::u16string(registry) + u" の統計ファイルではありません。" +
             u"ファイルが壊れているか、別の内容（エラーページなど）が保存されています。";
    }
    case LoadFailureKind::kNoCountryNames:
      return u"国名が1つも含まれていません。各行には国名と国コードをタブで区切って書きます。";
    case LoadFailureKind::kReadFailed:
      return u"ファイルを読み取れませんでした。（" + Utf8ToUtf16(error.reason) + u"）";
    case LoadFailureKind::kOther:
      break;
  }
  return u"ファイルを読み込めませんでした。（" + Utf8ToUtf16(error.reason) + u"）";
}

}  // namespace

std::u16string LoadFailureMessage(const LoadError& error) {
  std::u16string text = u"データを読み込めませんでした。\n\n";
  text += WhatFailed(error);
  text += u"\n\nファイル: ";
  text += FullPathText(error.path);
  if (error.line != 0) {
    text += u"\n行: ";
    text += Utf8ToUtf16(std::to_string(error.line));
  }
  return text;
}

}  // namespace zorvik
