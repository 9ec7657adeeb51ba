#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace zorvik {

// What kind of failure a LoadError is, so that a window can say it in its own language; the
// reason text says it in English, with the details, for the command line.
enum class LoadFailureKind {
  kOther,
  kNotFound,
  kNoPermission,
  kFolder,          // a folder under a data file's name
  kNotRegularFile,  // a FIFO, device, socket or the like
  kTooLarge,
  kNotRegistryFile,  // holds no statistics of the registry it is named for
  kNoCountryNames,
  kReadFailed,
};

// Why a data file could not be used: which file, where in it (0 when the file as a whole
// failed), and the reason in plain words.
struct LoadError {
  std::filesystem::path path;
  std::size_t line = 0;
  std::string reason;
  LoadFailureKind kind = LoadFailureKind::kOther;
};

// A path as UTF-8 text, whatever the system's code page, for messages.
std::string PathText(const std::filesystem::path& path);

// "PATH: REASON" or "PATH:LINE: REASON", for messages to the user.
std::string Describe(const LoadError& error);

}  // namespace zorvik
