/*
 * Opens libcurl at run time and looks up by name the functions the updater calls. The caller gets
 * either a complete table or an error text, never a partly filled table.
 */
#include "update/curl_library.hpp"

#include <dlfcn.h>

namespace zorvik {
namespace {

// The pointer type is deduced from the member passed in; dlsym cannot check it against the real
// signature.
template <typename Function>
bool Take(void* library, const char* name, Function& function) {
  void* address = dlsym(library, name);
  // POSIX promises that a function's address survives the round trip through void*.
  function =
      reinterpret_cast<Function>(address);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  return address != nullptr;
}

}  // namespace

Expected<CurlLibrary, std::string> LoadCurlLibrary() {
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
  void* library = dlopen(ZORVIK_LIBCURL_NAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    return Unexpected(std::string(reason != nullptr ? reason : ZORVIK_LIBCURL_NAME " not found"));
  }
  CurlLibrary calls;
  // Owned before the lookups, so the early return below closes the library too.
  calls.handle = std::shared_ptr<void>(library, [](void* opened) { dlclose(opened); });
  // The chain stops at the first missing name, leaving dlerror to describe that one.
  const bool complete = Take(library, "curl_global_init", calls.global_init) &&
                        Take(library, "curl_global_cleanup", calls.global_cleanup) &&
                        Take(library, "curl_easy_init", calls.easy_init) &&
                        Take(library, "curl_easy_cleanup", calls.easy_cleanup) &&
                        Take(library, "curl_easy_setopt", calls.easy_setopt) &&
                        Take(library, "curl_easy_perform", calls.easy_perform) &&
                        Take(library, "curl_easy_getinfo", calls.easy_getinfo) &&
                        Take(library, "curl_easy_strerror", calls.easy_strerror);
  if (!complete) {
    const char* reason = dlerror();
    return Unexpected(std::string(reason != nullptr ? reason : "a call is missing from libcurl"));
  }
  return calls;
}

}  // namespace zorvik
