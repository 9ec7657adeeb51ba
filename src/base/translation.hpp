#pragma once

#include <filesystem>
#include <string>

namespace zorvik {

// The commands' messages in the user's language, from the "zorvik" message catalogue that
// po/ holds; the English source text wherever the catalogue has none. Windows builds have no
// gettext and always speak English. Answers and anything a script reads are never passed
// through these.

// Follows the locale the environment sets (LANG, LC_ALL, LC_MESSAGES, LANGUAGE) and reads the
// catalogue from `beside_program` when that folder exists, as in a build tree, else from the
// system's locale folder. Numbers keep the C locale's form whatever the locale.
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
