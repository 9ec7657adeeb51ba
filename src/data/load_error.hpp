#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace zorvik {

// Why a data file could not be used: which file, where in it (0 when the file as a whole
// failed), and the reason in plain words.
struct LoadError {
  std::filesystem::path path;
  std::size_t line = 0;
  std::string reason;
};

// A path as UTF-8 text, whatever the system's code page, for messages.
std::string PathText(const std::filesystem::path& path);

// "PATH: REASON" or "PATH:LINE: REASON", for messages to the user.
std::string Describe(const LoadError& error);

}  // namespace zorvik
