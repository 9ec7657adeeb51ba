#include "cli/chunk_answers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/dotted_address.hpp"
#include "cli/plain_address_line.hpp"
#include "test_database.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::OpenTestDatabase;
using testing::TestFolder;

// Lines that a plain reading must not take for plain addresses, or must read exactly, beside
// the plain addresses the generator makes.
constexpr std::string_view kEdgeLines[] = {
    "",
    "\r",
    "0.0.0.0",
    "255.255.255.255",
    "001.002.003.004",
    "256.1.1.1",
    "1.2.3.256",
    "1.2.3.999",
    "1234.1.1.1",
    "1.2.3.4567",
    "1.2.3",
    "1.2.3.4.5",
    "1..2.3",
    ".1.2.3",
    "1.2.3.",
    "1.2.3.4 ",
    " 1.2.3.4",
    "1.2.3.4\t",
    "1.2.3.4\r",  // with its line's CR: two CRs before the LF
    "1.2.3.4\r5.6.7.8",
    "1.2.3.4\x01",
    "1.2.3.4/24",
    "1.2.3.0/24",
    "8.8.8.8-8.8.9.1",
    "0x8.8.8.8",
    "8.8.8.8e",
    "+8.8.8.8",
    "\xef\xbc\x98.8.8.8",  // a full-width 8
    "8\xef\xbc\x8e"
    "8.8.8",  // a full-width full stop
    "\xe3\x80\x80"
    "8.8.8.8",  // an ideographic space before it
    "2001:200::1",
    "::ffff:8.8.8.8",
    "2001:200::/35",
    "AS2497",
    "2497",
    "1.2.3.4:80",
    "1,2,3,4",
    "1.2.3.4\\",
    "12345678901234567",
    "1.2.3.4.........",
    "\xff\xfe",
};

// The fixture's blocks, and gaps between them, for the generator's addresses to fall in.
constexpr std::uint32_t kBlockStarts[] = {0x7D3AC000, 0xC0000200, 0xC6336400, 0x08000000,
                                          0x0A000000, 0x00000000, 0xFFFFFF00};

void WriteFixture(const TestFolder& folder) {
  DataFiles files;
  // A name whose answer line ends past the slot that holds most endings, and one that needs
  // escaping.
  files.countries =
      "Japan\tJP\r\nUnited States\tUS\r\n"
      "A country whose name is far longer than any that the registries hold today\tQQ\r\n"
      "Back\\slash \x01 name\tZZ\r\n";
  files.apnic =
      "2|apnic|20260213|6|19830613|20260212|+1000\n"
      "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n"
      "apnic||ipv4|192.0.2.0|256|20200101|reserved\n"
      "apnic|QQ|ipv4|198.51.100.0|256|20200101|assigned\n"
      "apnic|ZZ|ipv4|255.255.255.0|256|20200101|assigned\n"
      "apnic|JP|ipv6|2001:200::|35|19990813|allocated\n"
      "apnic|JP|asn|2497|32|20020405|allocated\n";
  files.arin = "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\n";
  testing::WriteDataFolder(folder, files);
}

class ChunkAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFixture(folder_);
    database_ = OpenTestDatabase(folder_);
    ASSERT_TRUE(database_.has_value());
  }

  std::string RandomLine() {
    const auto pick = [&](std::size_t count) {
      return static_cast<std::size_t>(random_() % count);
    };
    switch (pick(8)) {
      case 0:
        return std::string(kEdgeLines[pick(std::size(kEdgeLines))]);
      case 1: {  // a long line, past the longest an address line may be, now and then
        const std::size_t length = pick(4) == 0 ? 4090 + pick(12) : pick(40);
        std::string line;
        for (std::size_t i = 0; i < length; ++i) {
          line += "0123456789.:/-\t \r\x7f\xe3"[pick(18)];
        }
        return line;
      }
      default: {
        const std::uint32_t address = pick(3) == 0 ? static_cast<std::uint32_t>(random_())
                                                   : kBlockStarts[pick(std::size(kBlockStarts))] +
                                                         static_cast<std::uint32_t>(pick(300)) - 20;
        std::string text = FormatDottedAddress(address);
        if (pick(10) == 0) {
          text = "0" + text;  // a leading zero, which may make a part of four digits
        }
        return text;
      }
    }
  }

  // Lines of any kind, each ending in LF or CR LF, the last perhaps in neither.
  std::string RandomChunk() {
    std::string chunk;
    const std::size_t lines = 1 + random_() % 150;
    for (std::size_t i = 0; i < lines; ++i) {
      chunk += RandomLine();
      if (i + 1 < lines || random_() % 3 != 0) {
        chunk += random_() % 4 == 0 ? "\r\n" : "\n";
      }
    }
    return chunk;
  }

  TestFolder folder_;
  std::optional<AddressDatabase> database_;
  std::mt19937_64 random_{2026};
};

void ExpectSameAnswers(const Answers& expected, const Answers& got, std::string_view chunk) {
  ASSERT_EQ(expected.output, got.output) << "chunk: " << chunk;
  ASSERT_EQ(expected.inputs, got.inputs) << "chunk: " << chunk;
  ASSERT_EQ(expected.not_addresses.size(), got.not_addresses.size()) << "chunk: " << chunk;
  for (std::size_t i = 0; i < expected.not_addresses.size(); ++i) {
    EXPECT_EQ(expected.not_addresses[i].number, got.not_addresses[i].number);
    EXPECT_EQ(expected.not_addresses[i].message, got.not_addresses[i].message);
  }
}

// Whichever way a line is read, every chunk gets the answers and messages that reading each
// line as a query gives, in every format and reading, with the code index and, as where the
// codes do not fit it, without.
TEST_F(ChunkAnswers, PlainWaysGiveWhatQueriesGive) {
  ASSERT_FALSE(database_->code_index.prefixes.empty());
  AddressDatabase without_code_index = *database_;
  without_code_index.code_index = {};
  for (int round = 0; round < 800; ++round) {
    const std::string chunk = RandomChunk();
    const auto format = static_cast<OutputFormat>(round % 7 == 0 ? 1 + round % 2 : 0);
    const QueryTextOptions reading{round % 5 == 0, round % 3 == 0};
    const AnswerFormatter formatter(round % 2 == 0 ? *database_ : without_code_index, format);
    Answers by_queries;
    by_queries.inputs = 7;  // appended to what a batch already holds
    by_queries.output = "before\n";
    Answers plain = by_queries;
    Answers bytewise = by_queries;
    AnswerChunkByQueries(formatter, chunk, reading, by_queries);
    AnswerPlainChunk(formatter, chunk, reading, plain, PlainLineReading::kSixteenBytesAtOnce);
    AnswerPlainChunk(formatter, chunk, reading, bytewise, PlainLineReading::kByteByByte);
    ExpectSameAnswers(by_queries, plain, chunk);
    ExpectSameAnswers(by_queries, bytewise, chunk);
  }
}

// The fixture's answers, as the query reading gives them; the plain ways must agree (above).
TEST_F(ChunkAnswers, PlainAnswersShowTheInputCodeAndName) {
  const AnswerFormatter formatter(*database_, OutputFormat::kPlain);
  Answers answers;
  AnswerChunk(formatter, "8.8.8.8\n198.51.100.7\r\n255.255.255.1\n10.0.0.1\n8.8.8.8 \n125.58.192.1",
              {}, answers);
  EXPECT_EQ(answers.output,
            "8.8.8.8\tUS\tUnited States\n"
            "198.51.100.7\tQQ\tA country whose name is far longer than any that the registries "
            "hold today\n"
            "255.255.255.1\tZZ\tBack\\\\slash \\x01 name\n"
            "10.0.0.1\t\t\n"
            "8.8.8.8 \tUS\tUnited States\n"
            "125.58.192.1\tJP\tJapan\n");
  EXPECT_EQ(answers.inputs, 6U);
  EXPECT_TRUE(answers.not_addresses.empty());
}

#ifdef ZORVIK_PLAIN_LINE_SSSE3
// Sixteen bytes at once reads what a byte at a time reads, and stops where it cannot, on the
// edge lines and on plain addresses of every length, wherever the line ends fall.
TEST_F(ChunkAnswers, SixteenBytesAtOnceReadsWhatByteByByteReads) {
  if (!CanReadPlainAddressLine16()) {
    GTEST_SKIP() << "this processor lacks SSSE3";
  }
  std::vector<std::string> lines(std::begin(kEdgeLines), std::end(kEdgeLines));
  for (int i = 0; i < 3000; ++i) {
    lines.push_back(RandomLine());
  }
  std::size_t read_at_once = 0;
  for (const std::string& line : lines) {
    for (const std::string_view end : {"\n", "\r\n"}) {
      // Whatever follows the line: its 16 bytes may reach into the next line.
      const std::string text = std::string(line) + std::string(end) + "9.9.9.9\n1.1.1.1\n";
      PlainAddressLine expected;
      const bool plain = ReadPlainAddressLine(text, expected);
      PlainAddressLine got[1];
      const char* next = text.data();
      const std::size_t count = ReadPlainAddressLines16(next, text.data() + text.size(), got);
      if (count == 1) {
        ++read_at_once;
        ASSERT_TRUE(plain) << line;
        EXPECT_EQ(got[0].address, expected.address) << line;
        EXPECT_EQ(got[0].text_size, expected.text_size) << line;
        EXPECT_EQ(got[0].line_size, expected.line_size) << line;
        EXPECT_EQ(next, text.data() + expected.line_size) << line;
      } else {
        EXPECT_EQ(next, text.data());
        // Every plain line within sixteen bytes is read at once, or the fast way is not taken.
        EXPECT_FALSE(plain && expected.line_size <= 16) << line;
      }
    }
  }
  EXPECT_GT(read_at_once, lines.size());
}
#endif

}  // namespace
}  // namespace zorvik
