#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "data/data_folder.hpp"
#include "update/download.hpp"
#include "update/loopback_server.hpp"
#include "update/md5.hpp"

namespace zorvik::testing {

// A small, valid statistics file for each registry, in the order of kRegistryFiles.
inline std::array<std::string, kRegistryFiles.size()> NewStatistics() {
  return {
      "2|afrinic|20260213|1|00000000|20260213|00000\n"
      "afrinic|ZA|ipv4|41.0.0.0|2097152|20080101|allocated\n",
      "# conditions of use\n2|apnic|20260213|1|19830613|20260212|+1000\n"
      "apnic|JP|ipv4|1.0.16.0|4096|20110412|allocated\n",
      "2.3|arin|20260213|1|19700101|20260213|-0500\n"
      "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated|e5e3b9c13678dfc483fb1f819d70883c\n",
      "2|lacnic|20260212|1|19870101|20260212|-0300\n"
      "lacnic|BR|ipv4|200.0.0.0|65536|19980101|allocated\n",
      "2|ripencc|20260213|1|19830705|20260213|+0100\n"
      "ripencc|NL|ipv4|193.0.0.0|2048|19930901|allocated\n",
  };
}

// One try with short time-outs, so that a fetch against a closed port or a stalled server ends
// within moments.
inline TransferSettings OneQuickTry() {
  TransferSettings settings;
  settings.connect_timeout = std::chrono::seconds(5);
  settings.transfer_timeout = std::chrono::seconds(30);
  settings.attempts = 1;
  return settings;
}

// The registries' published file names, as a mirror has them.
inline constexpr std::array<const char*, kRegistryFiles.size()> kPublishedNames{
    "delegated-afrinic-latest", "delegated-apnic-latest", "delegated-arin-extended-latest",
    "delegated-lacnic-latest", "delegated-ripencc-latest"};

// Serves the new statistics and their MD5 files, the digests in each of the forms registries
// use.
inline void ServeGoodSet(LoopbackServer& server) {
  const auto files = NewStatistics();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = kPublishedNames[i];
    const std::string hex = Md5Hex(files[i]);
    const std::string digest = i % 3 == 0   ? "MD5 (" + name + ") = " + hex + "\n"
                               : i % 3 == 1 ? hex + "  " + name + "\n"
                                            : hex + "\n";
    server.Serve("/" + name, {200, files[i]});
    server.Serve("/" + name + ".md5", {200, digest});
  }
}

// Every file in a folder and its bytes, to tell whether anything in it changed; a folder in it
// is listed by name.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_directory()) {
      files[entry.path().filename().string()] = "(a folder)";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace zorvik::testing
