#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include "base/expected.hpp"

namespace zorvik {

// libcurl's calls, taken from the shared library when a download is first wanted rather than
// linked: the window carries the updater for its first run only, and libcurl with the libraries
// it brings in costs every start of the window about 10 ms to load.
struct CurlLibrary {
  CURLcode (*global_init)(long flags) = nullptr;
  void (*global_cleanup)() = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL* curl) = nullptr;
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...) = nullptr;
  CURLcode (*easy_perform)(CURL* curl) = nullptr;
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode code) = nullptr;

  // Keeps the library loaded while any copy of these calls lives.
  std::shared_ptr<void> handle;
};

// Loads libcurl and takes its calls, or says why it could not (dlerror's text).
Expected<CurlLibrary, std::string> LoadCurlLibrary();

}  // namespace zorvik
