#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorvik {

// The commands' messages in the user's language, from the "zorvik" message catalogue that
// po/ holds; the English source text wherever the catalogue has none. Windows builds have no
// gettext and always speak English. Answers and anything a script reads are never passed
// through these.

// Whether the messages may come out in another language than English, by the variables gettext
// reads: `messages_locale` is the first of LC_ALL, LC_MESSAGES and LANG that is not empty,
// `language` is LANGUAGE. Not in the C locale: "", "C" and "POSIX" always speak English
// (gettext passes over LANGUAGE there), and so does C.UTF-8, the C locale in UTF-8, unless
// LANGUAGE names a language.
bool AsksForTranslatedMessages(std::string_view messages_locale, std::string_view language);

// The same, for this process's environment.
bool EnvironmentAsksForTranslatedMessages();

// Follows the locale the environment sets for the messages (LANG, LC_ALL, LC_MESSAGES,
// LC_CTYPE, LANGUAGE) and reads the catalogue from `beside_program` when that folder exists, as
// in a build tree, else from the system's locale folder. Does nothing where the environment
// asks for no translation, which spares the locale's loading. Numbers keep the C locale's form
// whatever the locale.
void StartTranslations(const std::filesystem::path& beside_program);

// `english` in the user's language.
[[gnu::format_arg(1)]] const char* Tr(const char* english);

// The singular or plural form for `count`, in the user's language.
[[gnu::format_arg(1)]] [[gnu::format_arg(2)]] const char* TrPlural(const char* singular,
                                                                   const char* plural,
                                                                   unsigned long count);

// Marks text for the catalogue where it is written, to be translated later by Tr.
constexpr const char* TrLater(const char* english) { return english; }

// printf's formatting into a string, so that a translated pattern may place its values in its
// own order ("%2$s ... %1$s").
[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* pattern, ...);

}  // namespace zorvik
