#include "base/translation.hpp"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifndef _WIN32
#include <libintl.h>
#endif

namespace zorvik {
namespace {

constexpr const char* kDomain = "zorvik";

std::string_view EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool AsksForTranslatedMessages(std::string_view messages_locale, std::string_view language) {
  if (messages_locale.empty() || messages_locale == "C" || messages_locale == "POSIX") {
    return false;
  }
  return !language.empty() || (messages_locale != "C.UTF-8" && messages_locale != "C.utf8");
}

bool EnvironmentAsksForTranslatedMessages() {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = EnvironmentValue(name);
    if (!locale.empty()) {
      break;
    }
  }
  return AsksForTranslatedMessages(locale, EnvironmentValue("LANGUAGE"));
}

#ifdef _WIN32

void StartTranslations(const std::filesystem::path& /*beside_program*/) {}

const char* Tr(const char* english) { return english; }

const char* TrPlural(const char* singular, const char* plural, unsigned long count) {
  return count == 1 ? singular : plural;
}

#else

void StartTranslations(const std::filesystem::path& beside_program) {
  if (!EnvironmentAsksForTranslatedMessages()) {
    return;  // gettext would give the English text, and strerror too
  }
  // Only the categories the messages use, the catalogue's language and the output's character
  // set: all twelve took a sixth of a command that answers one address. Numbers, dates and
  // sorting keep the C locale's forms (a decimal comma would change the numbers in reports and
  // answers).
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::is_directory(beside_program, error)
                                           ? beside_program
                                           : std::filesystem::path(ZORVIK_SYSTEM_LOCALE_FOLDER);
  bindtextdomain(kDomain, folder.c_str());
}

const char* Tr(const char* english) { return dgettext(kDomain, english); }

const char* TrPlural(const char* singular, const char* plural, unsigned long count) {
  return dngettext(kDomain, singular, plural, count);
}

#endif

std::string FormatText(const char* pattern, ...) {
  std::va_list arguments;
  va_start(arguments, pattern);
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
  va_end(arguments);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) {
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  }
  va_end(again);
  return text;
}

}  // namespace zorvik
