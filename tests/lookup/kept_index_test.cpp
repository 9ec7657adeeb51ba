#include "lookup/kept_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/ipv6_text.hpp"
#include "lookup/kept_index_file.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::TestFolder;
using testing::WriteDataFolder;

// Two versions of one registry file of the same size: only the codes differ.
constexpr std::string_view kApnicJp =
    "apnic|JP|ipv4|1.0.0.0|256|20110811|assigned\n"
    "apnic|JP|ipv6|2001:200::|23|19990813|allocated\n"
    "apnic|JP|asn|2497|32|20020405|allocated\n";
constexpr std::string_view kApnicKr =
    "apnic|KR|ipv4|1.0.0.0|256|20110811|assigned\n"
    "apnic|KR|ipv6|2001:200::|23|19990813|allocated\n"
    "apnic|KR|asn|2497|32|20020405|allocated\n";

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): before any thread starts
#endif
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint64_t Random64(std::mt19937& random) {
  const std::uint64_t high = random();
  return high << 32 | random();
}

// All eight groups, in hexadecimal.
std::string FullIpv6Text(std::uint64_t high, std::uint64_t low) {
  const auto group = [&](int at) {
    return static_cast<unsigned>((at < 4 ? high : low) >> (48 - 16 * (at % 4)) & 0xFFFF);
  };
  char text[40];
  std::snprintf(text, sizeof text, "%x:%x:%x:%x:%x:%x:%x:%x", group(0), group(1), group(2),
                group(3), group(4), group(5), group(6), group(7));
  return text;
}

Ipv6Address Plus(Ipv6Address address, int step) {
  if (step > 0) {
    return address.low == ~std::uint64_t{0} ? Ipv6Address{address.high + 1, 0}
                                            : Ipv6Address{address.high, address.low + 1};
  }
  return address.low == 0 ? Ipv6Address{address.high - 1, ~std::uint64_t{0}}
                          : Ipv6Address{address.high, address.low - 1};
}

// Many overlapping blocks of random sizes, so that the index has split prefixes, parts that
// need a search and ranges over many segments.
std::string RandomApnic(std::mt19937& random) {
  std::string text;
  for (int line = 0; line < 3000; ++line) {
    const unsigned bits = 8 + random() % 17;
    const std::uint32_t start = static_cast<std::uint32_t>(random()) >> bits << bits;
    text += std::string("apnic|") + (random() % 2 == 0 ? "JP" : "KR") + "|ipv4|" +
            std::to_string(start >> 24) + "." + std::to_string(start >> 16 & 255) + "." +
            std::to_string(start >> 8 & 255) + "." + std::to_string(start & 255) + "|" +
            std::to_string(random() % (1U << bits) + 1) + "|20110811|assigned\n";
  }
  // IPv6 blocks crowded into a few /16s, some longer than /64, so that the tree has deep nodes,
  // splits and searches; and AS-number blocks that overlap.
  constexpr std::array<std::uint64_t, 3> kCrowded{0x2001, 0x2400, 0x2A00};
  for (int line = 0; line < 3000; ++line) {
    const unsigned length = 16 + random() % 65;
    std::uint64_t high = kCrowded[random() % kCrowded.size()] << 48 | Random64(random) >> 16;
    std::uint64_t low = Random64(random);
    if (length < 64) {
      high = high >> (64 - length) << (64 - length);
    }
    low = length <= 64 ? 0 : low >> (128 - length) << (128 - length);
    text += std::string("apnic|") + (random() % 2 == 0 ? "JP" : "KR") + "|ipv6|" +
            FullIpv6Text(high, low) + "|" + std::to_string(length) + "|20110811|allocated\n";
  }
  for (int line = 0; line < 2000; ++line) {
    const std::uint32_t start =
        random() % 4 == 0 ? static_cast<std::uint32_t>(random()) : random() % 400000;
    text += std::string("apnic|") + (random() % 2 == 0 ? "JP" : "KR") + "|asn|" +
            std::to_string(start) + "|" + std::to_string(random() % 3000 + 1) +
            "|20110811|assigned\n";
  }
  return text;
}

// Copies the parts of `whole` that an open asks for into `buffer`, of the same size, adding
// their bytes to `read`.
KeptIndexFill CountedFillFrom(const std::vector<std::byte>& whole, std::vector<std::byte>& buffer,
                              std::size_t& read) {
  return [&whole, &buffer, &read](std::size_t offset, std::size_t length) {
    std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(offset), length,
                buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    read += length;
    return true;
  };
}

class KeptIndex : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    SetEnvironment("LOCALAPPDATA", cache_.path().string());
#else
    SetEnvironment("XDG_CACHE_HOME", cache_.path().string());
#endif
    Write(folder_, kApnicJp);
  }

  static void Write(const TestFolder& folder, std::string_view apnic) {
    DataFiles files;
    files.countries = "Japan\tJP\r\nKorea\tKR\r\n";
    files.apnic = std::string(apnic);
    WriteDataFolder(folder, files);
  }

  [[nodiscard]] std::filesystem::path IndexInFolder() const {
    return folder_.path() / kKeptIndexFileName;
  }

  // The codes of an IPv4 address, an IPv6 one and an AS number in a freshly opened database,
  // and whether it came from the kept index.
  struct Answers {
    std::string ipv4;
    std::string ipv6;
    std::string asn;
    bool from_index = false;
    bool operator==(const Answers&) const = default;
  };
  [[nodiscard]] Answers Open() const {
    auto database = OpenAddressDatabase(folder_.path());
    EXPECT_TRUE(database.has_value());
    if (!database) {
      return {};
    }
    LookupAnswer ipv4;
    LookupAnswer ipv6;
    LookupAnswer asn;
    const std::uint32_t address = 0x01000001;
    const Ipv6Address address6 = *ParseIpv6Address("2001:200::1");
    const std::uint32_t number = 2500;
    AnswerAddresses(*database, std::span(&address, 1), std::span(&ipv4, 1));
    AnswerAddresses(*database, std::span(&address6, 1), std::span(&ipv6, 1));
    AnswerAsNumbers(*database, std::span(&number, 1), std::span(&asn, 1));
    return {std::string(ipv4.cc), std::string(ipv6.cc), std::string(asn.cc),
            database->loaded == nullptr};
  }

  // The kept index of a random table in the folder, with the addresses worth asking it: every
  // range's edges and random ones.
  struct RandomIndex {
    AddressDatabase loaded;
    FolderStamps stamps;
    std::vector<std::byte> bytes;
    std::vector<std::uint32_t> addresses;
    std::vector<Ipv6Address> ipv6_addresses;
    std::vector<std::uint32_t> as_numbers;
  };
  [[nodiscard]] std::optional<RandomIndex> MakeRandomIndex(unsigned seed) const {
    std::mt19937 random(seed);
    Write(folder_, RandomApnic(random));
    auto loaded = LoadAddressDatabase(folder_.path());
    const auto stamps = StampsOfFolder(folder_.path());
    if (!loaded || !stamps) {
      return std::nullopt;
    }
    std::vector<std::uint32_t> addresses{0, UINT32_MAX};
    for (const BlockIndex::Range& range : loaded->index.ranges) {
      addresses.insert(addresses.end(), {range.start, range.start - 1, range.start + 1});
    }
    for (int i = 0; i < 20000; ++i) {
      addresses.push_back(static_cast<std::uint32_t>(random()));
    }
    std::vector<Ipv6Address> ipv6_addresses{{0, 0}, kLastIpv6Address};
    for (const Ipv6Index::Range& range : loaded->ipv6_index.ranges) {
      ipv6_addresses.insert(ipv6_addresses.end(),
                            {range.start, Plus(range.start, -1), Plus(range.start, 1)});
    }
    std::vector<std::uint32_t> as_numbers{0, UINT32_MAX};
    for (const BlockIndex::Range& range : loaded->asn_index.ranges) {
      as_numbers.insert(as_numbers.end(), {range.start, range.start - 1, range.start + 1});
    }
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t crowded = random() % 2 == 0 ? 0x2001 : random() & 0xFFFF;
      ipv6_addresses.push_back({crowded << 48 | Random64(random) >> 16, Random64(random)});
      as_numbers.push_back(random() % 2 == 0 ? random() % 500000
                                             : static_cast<std::uint32_t>(random()));
    }
    std::vector<std::byte> bytes = KeptIndexBytes(*loaded, *stamps);
    return RandomIndex{std::move(*loaded),        *stamps,
                       std::move(bytes),          std::move(addresses),
                       std::move(ipv6_addresses), std::move(as_numbers)};
  }

  TestFolder cache_;
  TestFolder folder_;
};

TEST_F(KeptIndex, TheNextOpenReadsTheIndexAndAnswersAsTheTextFilesDo) {
  EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", false}));
  ASSERT_TRUE(std::filesystem::exists(IndexInFolder()));
  EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", true}));

  // Every row, text and index array read back equals the one built from the text files.
  const auto loaded = LoadAddressDatabase(folder_.path());
  const auto kept = OpenAddressDatabase(folder_.path());
  ASSERT_TRUE(loaded && kept && kept->loaded == nullptr);
  const auto same_bytes = [](auto a, auto b) {
    return a.size_bytes() == b.size_bytes() &&
           std::equal(std::as_bytes(a).begin(), std::as_bytes(a).end(), std::as_bytes(b).begin());
  };
  EXPECT_TRUE(same_bytes(loaded->rows.span(), kept->rows.span()));
  EXPECT_TRUE(same_bytes(loaded->ipv6_rows.span(), kept->ipv6_rows.span()));
  EXPECT_TRUE(same_bytes(loaded->index.part_owners.span(), kept->index.part_owners.span()));
  ASSERT_FALSE(kept->code_index.prefixes.empty());
  EXPECT_TRUE(same_bytes(loaded->code_index.prefixes.span(), kept->code_index.prefixes.span()));
  EXPECT_TRUE(same_bytes(loaded->code_index.parts.span(), kept->code_index.parts.span()));
  EXPECT_TRUE(same_bytes(loaded->ipv6_index.entries.span(), kept->ipv6_index.entries.span()));
  ASSERT_EQ(kept->codes.size(), loaded->codes.size());
  for (CodeId code = 0; code < kept->codes.size(); ++code) {
    EXPECT_EQ(kept->CodeText(code), loaded->CodeText(code));
    EXPECT_EQ(kept->NameOfCode(code), loaded->NameOfCode(code));
  }
  EXPECT_EQ(kept->DateText(kept->rows[0].date), "20110811");
  EXPECT_EQ(kept->StatusText(kept->rows[0].status), "assigned");
}

TEST_F(KeptIndex, AFileOverwrittenWithTheSameSizeAndItsTimePutBackIsReadAnew) {
  const std::filesystem::path apnic = folder_.path() / kRegistryFiles[1].file_name;
  ASSERT_EQ(Open(), (Answers{"JP", "JP", "JP", false}));
  const auto modified = std::filesystem::last_write_time(apnic);
  {
    // Overwritten in place, as `cp` over an existing file does, so that its id stays.
    std::fstream file(apnic, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0);
    file << kApnicKr;
  }
  std::filesystem::last_write_time(apnic, modified);  // touch -r
  ASSERT_EQ(std::filesystem::file_size(apnic), kApnicJp.size());
  EXPECT_EQ(Open(), (Answers{"KR", "KR", "KR", false}));
  EXPECT_EQ(Open(), (Answers{"KR", "KR", "KR", true}));
}

// Whatever happened to the index, the answers are the text files', and the index is written anew.
TEST_F(KeptIndex, ADamagedOrForeignIndexFallsBackToTheTextFiles) {
  ASSERT_EQ(Open(), (Answers{"JP", "JP", "JP", false}));
  const std::string good = ReadBytes(IndexInFolder());
  ASSERT_GT(good.size(), 4096U);
  std::mt19937 random(14);
  std::string random_bytes(good.size(), '\0');
  for (char& byte : random_bytes) {
    byte = static_cast<char>(random());
  }
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x10;
  std::string flipped_stamp = good;
  flipped_stamp[40] ^= 0x01;

  // The index of another folder whose files say KR, copied in over this one's.
  TestFolder other;
  Write(other, kApnicKr);
  ASSERT_TRUE(WriteIndexFor(other.path()));
  const std::string foreign = ReadBytes(other.path() / kKeptIndexFileName);

  const struct {
    std::string_view name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"cut by one byte", good.substr(0, good.size() - 1)},
      {"header only", good.substr(0, 512)},
      {"zeroed", std::string(good.size(), '\0')},
      {"random", random_bytes},
      {"one bit flipped inside", flipped},
      {"one bit flipped in a stamp", flipped_stamp},
      {"copied from another folder", foreign},
  };
  for (const auto& damage : cases) {
    SCOPED_TRACE(damage.name);
    WriteBytes(IndexInFolder(), damage.bytes);
    {
      // Its fall back writes the index anew while the database is in use.
      const std::uint32_t address = 0x01000001;
      const auto for_address =
          OpenAddressDatabaseFor(folder_.path(), {std::span(&address, 1), {}, {}});
      ASSERT_TRUE(for_address.has_value());
      EXPECT_EQ(LookupAddressValue(*for_address, address).cc, "JP");
    }
    WriteBytes(IndexInFolder(), damage.bytes);
    {
      const auto for_ipv4 = OpenAddressDatabaseForIpv4(folder_.path());
      ASSERT_TRUE(for_ipv4.has_value());
      EXPECT_EQ(LookupAddressValue(*for_ipv4, 0x01000001).cc, "JP");
    }
    WriteBytes(IndexInFolder(), damage.bytes);
    EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", false}));
    EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", true}));
  }
}

// Builders racing on one folder, as two processes started at once do, each through its own
// temporary file.
TEST_F(KeptIndex, TwoBuildersAtOnceLeaveAWholeIndex) {
  // Windows may refuse to rename over a file that another writer is renaming at that moment; a
  // builder that loses so leaves the other's index in place.
  std::atomic<int> written = 0;
  std::vector<std::thread> builders;
  for (int i = 0; i < 4; ++i) {
    builders.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        written += WriteIndexFor(folder_.path()) ? 1 : 0;
      }
    });
  }
  for (std::thread& builder : builders) {
    builder.join();
  }
  EXPECT_GT(written, 0);
  EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", true}));
  // No temporary file is left behind.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    ++files;
  }
  EXPECT_EQ(files, 7U);
}

// A process killed while it wrote the index leaves its temporary file, as large as the index;
// the next writer takes away those of writers long gone, and leaves one that may be at work.
TEST_F(KeptIndex, TemporaryFilesOfKilledWritersAreRemovedByTheNextWriter) {
  const auto left = [&](std::string_view name, std::chrono::seconds age) {
    const std::filesystem::path path =
        folder_.Write(std::string(kKeptIndexFileName) + std::string(name), "part of an index");
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
    return path;
  };
  const auto killed = left(".tmp-123456", std::chrono::minutes(5));
  const auto at_work = left(".tmp-789012", std::chrono::seconds(5));
  const auto other = left(".old", std::chrono::minutes(5));
  ASSERT_TRUE(WriteIndexFor(folder_.path()));
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(at_work));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", true}));
}

TEST_F(KeptIndex, AnIndexThatCannotBeWrittenInTheDataFolderGoesToTheCacheFolder) {
  // A folder in the index's place stands for a data folder that cannot be written, for root too.
  std::filesystem::create_directory(IndexInFolder());
  EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", false}));
  const std::vector<std::filesystem::path> places = KeptIndexPlaces(folder_.path());
  ASSERT_EQ(places.size(), 2U);
  EXPECT_EQ(places[1].parent_path(), UserCacheFolder());
  EXPECT_TRUE(std::filesystem::is_regular_file(places[1]));
  EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", true}));
}

#ifndef _WIN32
TEST_F(KeptIndex, AReadOnlyDataFolderPutsTheIndexInTheCacheFolder) {
  namespace fs = std::filesystem;
  fs::permissions(folder_.path(),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const bool writable = std::ofstream(folder_.path() / "probe").is_open();
  if (writable) {
    fs::remove(folder_.path() / "probe");
  }
  EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", false}));
  const bool in_folder = fs::exists(IndexInFolder());
  const bool in_cache = fs::exists(KeptIndexPlaces(folder_.path())[1]);
  EXPECT_EQ(Open(), (Answers{"JP", "JP", "JP", true}));
  fs::permissions(folder_.path(), fs::perms::owner_write, fs::perm_options::add);
  if (writable) {
    GTEST_SKIP() << "this user writes into read-only folders";
  }
  EXPECT_FALSE(in_folder);
  EXPECT_TRUE(in_cache);
}
#endif

// A stale index is never read: the files' stamps are part of what it must match.
TEST_F(KeptIndex, AnIndexIsReadOnlyWithTheStampsItWasBuiltFrom) {
  ASSERT_EQ(Open(), (Answers{"JP", "JP", "JP", false}));
  const auto stamps = StampsOfFolder(folder_.path());
  ASSERT_TRUE(stamps.has_value());
  std::string bytes = ReadBytes(IndexInFolder());
  // Aligned as a mapping is.
  std::vector<std::uint64_t> words((bytes.size() + 7) / 8);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  const auto span = std::as_bytes(std::span(words)).first(bytes.size());
  EXPECT_TRUE(ReadKeptIndex(span, nullptr, *stamps).has_value());
  for (std::size_t file = 0; file < stamps->size(); ++file) {
    FolderStamps other = *stamps;
    ++other[file].modified;
    EXPECT_FALSE(ReadKeptIndex(span, nullptr, other).has_value()) << file;
    other = *stamps;
    ++other[file].file_id;
    EXPECT_FALSE(ReadKeptIndex(span, nullptr, other).has_value()) << file;
  }
}

// More codes than the code index's entries hold: the index is kept without it, and both opens
// answer from the rows.
TEST_F(KeptIndex, AnIndexWithoutItsCodeIndexAnswersFromTheRows) {
  std::string apnic;
  for (std::uint32_t code = 0; code < CodeIndex::kNoCode; ++code) {
    apnic += "apnic|C" + std::to_string(code) + "|ipv4|1." + std::to_string(code >> 8) + "." +
             std::to_string(code & 255) + ".0|256|20110811|assigned\n";
  }
  apnic += "apnic|JP|ipv4|2.0.0.0|256|20110811|assigned\n";
  Write(folder_, apnic);
  ASSERT_EQ(Open().from_index, false);
  const std::uint32_t addresses[] = {0x02000001, 0x01000001, 0x03000001};
  for (const bool for_addresses : {true, false}) {
    const auto database = for_addresses
                              ? OpenAddressDatabaseFor(folder_.path(), {addresses, {}, {}})
                              : OpenAddressDatabase(folder_.path());
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(database->loaded, nullptr);
    EXPECT_TRUE(database->code_index.prefixes.empty());
    EXPECT_EQ(LookupAddressValue(*database, addresses[0]).cc, "JP");
    EXPECT_EQ(LookupAddressValue(*database, addresses[1]).cc, "C0");
    EXPECT_FALSE(LookupAddressValue(*database, addresses[2]).found);
  }
}

// The open that checks only what some answers read gives those answers as the whole index does,
// and a damaged byte anywhere makes it refuse or still answer the same, never otherwise.
TEST_F(KeptIndex, AnOpenForSomeAddressesAnswersThemAsTheWholeIndexDoes) {
  const auto made = MakeRandomIndex(1414);
  ASSERT_TRUE(made.has_value());
  // Named references rather than a structured binding, which clang 14's lambdas cannot capture.
  const AddressDatabase& loaded = made->loaded;
  const FolderStamps& stamps = made->stamps;
  const std::vector<std::byte>& good = made->bytes;
  const std::vector<std::uint32_t>& addresses = made->addresses;
  const auto same_answers = [&](const AddressDatabase& database,
                                std::span<const std::uint32_t> asked) {
    for (const std::uint32_t address : asked) {
      const CodeAnswer kept = LookupAddressValue(database, address);
      const CodeAnswer plain = LookupAddressValue(loaded, address);
      LookupAnswer kept_row;
      LookupAnswer plain_row;
      AnswerAddresses(database, std::span(&address, 1), std::span(&kept_row, 1));
      AnswerAddresses(loaded, std::span(&address, 1), std::span(&plain_row, 1));
      if (kept.found != plain.found || kept.cc != plain.cc || kept.name != plain.name ||
          kept_row.row != plain_row.row || kept_row.cc != plain_row.cc) {
        return false;
      }
    }
    return true;
  };

  // Read in place, and read part by part into a buffer that holds nothing else.
  const auto whole = ReadKeptIndexFor(good, nullptr, stamps, addresses);
  ASSERT_TRUE(whole.has_value());
  EXPECT_TRUE(same_answers(*whole, addresses));
  std::vector<std::byte> buffer(good.size(), std::byte{0x5A});
  std::size_t read = 0;
  const KeptIndexFill fill = CountedFillFrom(good, buffer, read);
  const std::span<const std::uint32_t> one(addresses.data() + 2, 1);
  const auto filled = ReadKeptIndexFor(buffer, nullptr, stamps, one, fill);
  ASSERT_TRUE(filled.has_value());
  EXPECT_TRUE(same_answers(*filled, one));
  EXPECT_LT(read, good.size() / 4);

  // One copy, damaged a byte at a time and mended after: a fresh copy for each byte costs
  // more than the reading where page faults are dear.
  std::vector<std::byte> damaged = good;
  for (std::size_t at = 0; at < good.size(); at += 61) {
    damaged[at] ^= std::byte{0x04};
    const std::span<const std::uint32_t> asked(addresses.data() + at % 1000, 8);
    const auto database = ReadKeptIndexFor(damaged, nullptr, stamps, asked);
    EXPECT_TRUE(!database || same_answers(*database, asked)) << "byte " << at;
    damaged[at] = good[at];
  }
}

// The same for IPv6 addresses and AS numbers, asked with IPv4 addresses or without them: the
// walk down the IPv6 tree and the AS-number index reads only what it checks.
TEST_F(KeptIndex, AnOpenForSomeIpv6AddressesAndAsNumbersAnswersThemAsTheWholeIndexDoes) {
  const auto made = MakeRandomIndex(1616);
  ASSERT_TRUE(made.has_value());
  const AddressDatabase& loaded = made->loaded;
  const FolderStamps& stamps = made->stamps;
  const std::vector<std::byte>& good = made->bytes;
  ASSERT_GT(loaded.ipv6_index.nodes.size(), 100U);
  const auto same_answers = [&](const AddressDatabase& database, const PlainQueries& asked) {
    std::vector<LookupAnswer> kept(asked.ipv6.size() + asked.as_numbers.size());
    std::vector<LookupAnswer> plain(kept.size());
    const std::span<LookupAnswer> kept_ipv6 = std::span(kept).first(asked.ipv6.size());
    const std::span<LookupAnswer> plain_ipv6 = std::span(plain).first(asked.ipv6.size());
    AnswerAddresses(database, asked.ipv6, kept_ipv6);
    AnswerAddresses(loaded, asked.ipv6, plain_ipv6);
    AnswerAsNumbers(database, asked.as_numbers, std::span(kept).subspan(asked.ipv6.size()));
    AnswerAsNumbers(loaded, asked.as_numbers, std::span(plain).subspan(asked.ipv6.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (kept[i].row != plain[i].row || kept[i].cc != plain[i].cc ||
          kept[i].name != plain[i].name) {
        return false;
      }
    }
    return true;
  };

  const PlainQueries all{{}, made->ipv6_addresses, made->as_numbers};
  const auto whole = ReadKeptIndexFor(good, nullptr, stamps, all);
  ASSERT_TRUE(whole.has_value());
  EXPECT_TRUE(same_answers(*whole, all));

  // Read part by part: one IPv6 address and one AS number, with an IPv4 address.
  std::vector<std::byte> buffer(good.size(), std::byte{0x5A});
  std::size_t read = 0;
  const KeptIndexFill fill = CountedFillFrom(good, buffer, read);
  const PlainQueries few{std::span(made->addresses).first(1),
                         std::span(made->ipv6_addresses).subspan(2, 1),
                         std::span(made->as_numbers).subspan(2, 1)};
  const auto filled = ReadKeptIndexFor(buffer, nullptr, stamps, few, fill);
  ASSERT_TRUE(filled.has_value());
  EXPECT_TRUE(same_answers(*filled, few));
  EXPECT_LT(read, good.size() / 4);

  // A damaged byte in the ranges is asked about by the edges of its range and its neighbours'
  // (the edges come three to a range, after two others), besides a few others.
  const auto place_of = [&](const auto& items) {
    const auto* first = reinterpret_cast<const std::byte*>(items.data());
    const std::size_t size = items.size() * sizeof(items[0]);
    return static_cast<std::size_t>(std::search(good.begin(), good.end(), first, first + size) -
                                    good.begin());
  };
  const std::size_t ipv6_ranges_at = place_of(loaded.ipv6_index.ranges);
  const std::size_t asn_ranges_at = place_of(loaded.asn_index.ranges);
  ASSERT_LT(ipv6_ranges_at, good.size());
  ASSERT_LT(asn_ranges_at, good.size());
  const auto asked_about = [&](const auto& all, std::size_t at, std::size_t ranges_at,
                               std::size_t ranges, std::size_t range_size) {
    std::vector<std::decay_t<decltype(all[0])>> asked(all.begin() + at % 1000,
                                                      all.begin() + at % 1000 + 8);
    if (at >= ranges_at && at < ranges_at + ranges * range_size) {
      const std::size_t range = (at - ranges_at) / range_size;
      const std::size_t first = 2 + 3 * (range == 0 ? 0 : range - 1);
      asked.insert(asked.end(), all.begin() + first,
                   all.begin() + std::min(first + 9, 2 + 3 * ranges));
    }
    return asked;
  };
  std::vector<std::byte> damaged = good;
  for (std::size_t at = 0; at < good.size(); at += 67) {
    damaged[at] ^= std::byte{0x10};
    const auto ipv6 = asked_about(made->ipv6_addresses, at, ipv6_ranges_at,
                                  loaded.ipv6_index.ranges.size(), sizeof(Ipv6Index::Range));
    const auto numbers = asked_about(made->as_numbers, at, asn_ranges_at,
                                     loaded.asn_index.ranges.size(), sizeof(BlockIndex::Range));
    const PlainQueries asked{{}, ipv6, numbers};
    const auto database = ReadKeptIndexFor(damaged, nullptr, stamps, asked);
    EXPECT_TRUE(!database || same_answers(*database, asked)) << "byte " << at;
    damaged[at] = good[at];
  }
}

// The window's open checks only the IPv4 arrays, whole: it must answer every IPv4 address as
// the loaded tables do, and a damaged byte anywhere must give no database or the same answers.
TEST_F(KeptIndex, AnIpv4OpenAnswersEveryAddressAsTheWholeIndexDoes) {
  const auto made = MakeRandomIndex(1515);
  ASSERT_TRUE(made.has_value());
  const AddressDatabase& loaded = made->loaded;
  const FolderStamps& stamps = made->stamps;
  const std::vector<std::byte>& good = made->bytes;
  const std::vector<std::uint32_t>& addresses = made->addresses;
  const auto same_answers = [&](const AddressDatabase& database,
                                std::span<const std::uint32_t> asked) {
    return std::all_of(asked.begin(), asked.end(), [&](std::uint32_t address) {
      const CodeAnswer kept = LookupAddressValue(database, address);
      const CodeAnswer plain = LookupAddressValue(loaded, address);
      return kept.found == plain.found && kept.cc == plain.cc && kept.name == plain.name;
    });
  };

  const auto whole = ReadKeptIpv4Index(good, nullptr, stamps);
  ASSERT_TRUE(whole.has_value());
  EXPECT_TRUE(same_answers(*whole, addresses));
  EXPECT_FALSE(ReadKeptIpv4Index(good, nullptr, FolderStamps{}).has_value());

  std::vector<std::byte> damaged = good;
  for (std::size_t at = 0; at < good.size(); at += 1031) {
    damaged[at] ^= std::byte{0x20};
    const auto database = ReadKeptIpv4Index(damaged, nullptr, stamps);
    const std::span<const std::uint32_t> asked(addresses.data() + at % 1000, 64);
    EXPECT_TRUE(!database || same_answers(*database, asked)) << "byte " << at;
    damaged[at] = good[at];
  }
}

// The whole open checks its arrays in slices side by side, two for each thread; a value out of
// bounds is refused wherever it lies, the edges of every slicing among them, and a range that
// does not ascend is refused where it meets the range before it across an edge.
TEST_F(KeptIndex, AWholeOpenRefusesAValueOutOfBoundsAtEveryEdgeOfItsSlices) {
  const auto made = MakeRandomIndex(1717);
  ASSERT_TRUE(made.has_value());
  const FolderStamps& stamps = made->stamps;
  std::vector<std::byte> bytes = made->bytes;
  const auto read = ReadKeptIndex(bytes, nullptr, stamps);
  ASSERT_TRUE(read.has_value());
  const AddressDatabase& index = *read;
  ASSERT_GT(index.ipv6_index.nodes.size(), 100U);
  const auto rows = static_cast<std::uint32_t>(index.rows.size());
  const auto ipv6_rows = static_cast<std::uint32_t>(index.ipv6_rows.size());
  const auto codes = static_cast<std::uint32_t>(index.codes.size());
  // The node with the most entries, whose own table is cut into slices too.
  const Ipv6Index::Node widest = *std::max_element(
      index.ipv6_index.nodes.begin(), index.ipv6_index.nodes.end(),
      [](const Ipv6Index::Node& a, const Ipv6Index::Node& b) { return a.bits < b.bits; });
  ASSERT_GE(widest.bits, 3);

  // Where in the bytes a value lies, the bytes being those the database was read from.
  const auto offset_of = [&](const void* value) {
    return static_cast<std::size_t>(static_cast<const std::byte*>(value) - bytes.data());
  };
  const struct {
    std::string_view name;
    std::size_t count;                                // values in the array
    std::function<std::size_t(std::size_t)> offset;   // of the value at a place
    std::size_t size;                                 // of the value
    std::function<std::uint64_t(std::size_t)> wrong;  // the value put there
  } cases[] = {
      {"an IPv4 range's row", index.index.ranges.size(),
       [&](std::size_t at) { return offset_of(&index.index.ranges[at].row); }, 4,
       [&](std::size_t) { return rows; }},
      {"an IPv4 range's start, the same as the one before", index.index.ranges.size() - 1,
       [&](std::size_t at) { return offset_of(&index.index.ranges[at + 1].start); }, 4,
       [&](std::size_t at) { return index.index.ranges[at].start; }},
      {"an IPv4 prefix's row", index.index.prefixes.size(),
       [&](std::size_t at) { return offset_of(&index.index.prefixes[at]); }, 8,
       [&](std::size_t) { return rows; }},
      {"an IPv4 part's owner", index.index.part_owners.size(),
       [&](std::size_t at) { return offset_of(&index.index.part_owners[at]); }, 4,
       [&](std::size_t) { return rows; }},
      {"an IPv4 row's code", index.index.code_of_row.size(),
       [&](std::size_t at) { return offset_of(&index.index.code_of_row[at]); }, sizeof(CodeId),
       [&](std::size_t) { return codes; }},
      {"a code index prefix", index.code_index.prefixes.size(),
       [&](std::size_t at) { return offset_of(&index.code_index.prefixes[at]); }, 4,
       [&](std::size_t) { return CodeIndex::kWhole | codes; }},
      {"a code index part", index.code_index.parts.size(),
       [&](std::size_t at) { return offset_of(&index.code_index.parts[at]); }, 2,
       [&](std::size_t) { return codes; }},
      {"an IPv6 range's row", index.ipv6_index.ranges.size(),
       [&](std::size_t at) { return offset_of(&index.ipv6_index.ranges[at].row); }, 4,
       [&](std::size_t) { return ipv6_rows; }},
      {"an IPv6 row's code", index.ipv6_index.code_of_row.size(),
       [&](std::size_t at) { return offset_of(&index.ipv6_index.code_of_row[at]); }, sizeof(CodeId),
       [&](std::size_t) { return codes; }},
      {"an entry of the IPv6 top table", std::size_t{1} << 16,
       [&](std::size_t at) { return offset_of(&index.ipv6_index.entries[at]); }, 4,
       [&](std::size_t) { return ipv6_rows; }},
      {"an entry of the widest IPv6 node", std::size_t{1} << widest.bits,
       [&](std::size_t at) {
         return offset_of(&index.ipv6_index.entries[widest.first_entry + at]);
       },
       4, [&](std::size_t) { return ipv6_rows; }},
      {"an IPv6 node's entry that leads back to the top node", std::size_t{1} << widest.bits,
       [&](std::size_t at) {
         return offset_of(&index.ipv6_index.entries[widest.first_entry + at]);
       },
       4, [&](std::size_t) { return Ipv6Index::kNode; }},
  };
  for (const auto& value : cases) {
    SCOPED_TRACE(value.name);
    ASSERT_GE(value.count, 8U);
    // The first and the last value, and those on both sides of each edge of two to eight slices.
    std::vector<std::size_t> places{0, value.count - 1};
    for (std::size_t slices = 2; slices <= 8; ++slices) {
      for (std::size_t edge = 1; edge < slices; ++edge) {
        places.insert(places.end(), {value.count * edge / slices - 1, value.count * edge / slices});
      }
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    // One copy, damaged and sealed for each place and mended after.
    std::vector<std::byte> damaged = bytes;
    for (const std::size_t place : places) {
      const std::size_t at = value.offset(place);
      const std::uint64_t wrong = value.wrong(place);
      std::memcpy(damaged.data() + at, &wrong, value.size);
      SealKeptIndex(damaged);
      EXPECT_FALSE(ReadKeptIndex(damaged, nullptr, stamps).has_value()) << "value " << place;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), value.size,
                  damaged.begin() + static_cast<std::ptrdiff_t>(at));
    }
    SealKeptIndex(damaged);
    EXPECT_TRUE(ReadKeptIndex(damaged, nullptr, stamps).has_value());
  }
}

}  // namespace
}  // namespace zorvik
