#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zorvik::testing {

// Whether data files read as CP932 here: off Windows always, and on Windows when the system's
// ANSI code page, which decodes them there, is 932.
inline bool DataFilesReadAsCp932() {
#ifdef _WIN32
  return GetACP() == 932;
#else
  return true;
#endif
}

}  // namespace zorvik::testing

// For a test whose fixtures are CP932 text: under another ANSI code page they read otherwise.
#define ZORVIK_SKIP_UNLESS_CP932()                                \
  if (!::zorvik::testing::DataFilesReadAsCp932()) {               \
    GTEST_SKIP() << "the ANSI code page here is not 932 (CP932)"; \
  }                                                               \
  static_assert(true, "")
