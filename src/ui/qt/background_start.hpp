#pragma once

#include <filesystem>
#include <future>

#include "base/expected.hpp"
#include "data/load_error.hpp"
#include "lookup/address_database.hpp"

namespace zorvik {

// The window's tables, being opened on a thread of their own while Qt starts and the window's
// controls are made: neither needs the other.
using DatabaseOpening = std::future<Expected<AddressDatabase, LoadError>>;

// Starts opening the tables of `data_folder` for the window's IPv4 answers
// (OpenAddressDatabaseForIpv4); on this thread, when the get() comes, if no thread can be
// started.
DatabaseOpening StartOpeningDatabase(std::filesystem::path data_folder);

// Starts reading the font configuration and the font caches, which Qt's font database does
// when the first control is made; making the QApplication and mapping the window do not need
// them, so the thread runs at the lowest priority. A font database started before it is done
// does the same work again (fontconfig keeps whichever configuration is ready first, so that
// does not go wrong), which is why nothing waits for it: a thread held back by other work must
// not hold up the window's controls.
std::future<void> StartFontConfiguration();

}  // namespace zorvik
