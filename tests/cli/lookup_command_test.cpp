#include "cli/lookup_command.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "cli/input_text.hpp"
#include "code_page.hpp"
#include "data/data_folder.hpp"
#ifndef _WIN32
#include "cli/program_run.hpp"
#endif
#include "temp_files.hpp"
#include "test_database.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::Contents;
using testing::DataFiles;
using testing::EmptyFile;
using testing::FileHolding;
using testing::OpenTestDatabase;
using testing::TestFolder;
#ifndef _WIN32
using testing::ProgramRun;
using testing::RunLookupProgram;
#endif
using testing::TempFile;
using testing::WriteDataFolder;

void WriteFixture(const TestFolder& folder) {
  DataFiles files;
  files.countries =
      "\x93\xfa\x96\x7b\tJP\r\nUnited States\tUS\r\n"
      "Say \"hi\" \\ \x01 bye\tQQ\r\n";  // a name that JSON must escape
  files.apnic =
      "2|apnic|20260213|6|19830613|20260212|+1000\n"
      "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n"
      "apnic||ipv4|192.0.2.0|256|20200101|reserved\n"
      "apnic|QQ|ipv4|198.51.100.0|256|20200101|assigned\n"
      "apnic|QQ|ipv6|2001:0200:0100::|48|20200101|assigned\n"
      "apnic|JP|ipv6|2001:200::|35|19990813|allocated\n"
      "apnic|JP|asn|2497|32|20020405|allocated\n";
  files.arin = "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\n";
  WriteDataFolder(folder, files);
}

class LookupCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFixture(folder_);
    database_ = OpenTestDatabase(folder_);
    ASSERT_TRUE(database_.has_value());
  }

  struct Run {
    int status;
    std::string out;
    std::string err;
  };

  Run Stream(std::string_view input, OutputFormat format = OutputFormat::kPlain,
             unsigned threads = 0, QueryTextOptions reading = {}, StreamChunks chunks = {}) {
    const TempFile in = FileHolding(input);
    const TempFile out = EmptyFile();
    const TempFile err = EmptyFile();
    const int status = LookUpStream(*database_, in.get(), {out.get(), err.get(), format, reading},
                                    threads, chunks);
    return {status, Contents(out.get()), Contents(err.get())};
  }

  TestFolder folder_;
  std::optional<AddressDatabase> database_;
};

TEST_F(LookupCommand, OneLinePerInputInOrder) {
  ZORVIK_SKIP_UNLESS_CP932();
  const Run run = Stream("8.8.8.8\r\n125.58.193.3\n10.0.0.1\n1.2.300.4\n 8.8.4.4x");
  EXPECT_EQ(run.out,
            "8.8.8.8\tUS\tUnited States\n"
            "125.58.193.3\tJP\t日本\n"
            "10.0.0.1\t\t\n"
            "1.2.300.4\t\t\n"
            " 8.8.4.4x\t\t\n");
  EXPECT_EQ(run.err,
            "zorvik-lookup: line 4: not an address (part 3 is above 255): 1.2.300.4\n"
            "zorvik-lookup: line 5: not an address (part 4 is not one to three decimal digits): "
            " 8.8.4.4x\n");
  EXPECT_EQ(run.status, kSomeNotAddresses);
}

// Each answer line has its three fields (seven with --explain), whatever the input holds.
TEST_F(LookupCommand, EchoedInputIsEscapedSoTheFieldsStayApart) {
  ZORVIK_SKIP_UNLESS_CP932();
  const Run plain = Stream(std::string("8.8.8.8\t1.1.1.1\nx\\y\x01\n", 20));
  EXPECT_EQ(plain.out, "8.8.8.8\\t1.1.1.1\t\t\nx\\\\y\\x01\t\t\n");
  const Run explain = Stream("a\tb\n", OutputFormat::kExplain);
  EXPECT_EQ(explain.out, "a\\tb\t\t\t\t\t\t\t\t\n");
  // The data's own texts are fields too: a name with a backslash and a control byte.
  const Run name = Stream("198.51.100.1\n");
  EXPECT_EQ(name.out, "198.51.100.1\tQQ\tSay \"hi\" \\\\ \\x01 bye\n");
}

// IPv6 addresses, AS numbers and ranges beside IPv4 addresses; a range gives a line for each
// block or gap it overlaps, cut to the range.
TEST_F(LookupCommand, AnswersEveryKindOfInput) {
  ZORVIK_SKIP_UNLESS_CP932();
  const Run run = Stream(
      "2001:200::1\n2001:db8::1\nAS2497\nas2528\nAS2529\n::ffff:125.58.193.3\n"
      "2001:200:100::/47\n125.58.192.0-125.58.224.255\n8.0.0.0/8\n15169\n");
  EXPECT_EQ(run.out,
            "2001:200::1\tJP\t日本\n"
            "2001:db8::1\t\t\n"
            "AS2497\tJP\t日本\n"
            "as2528\tJP\t日本\n"
            "AS2529\t\t\n"
            "::ffff:125.58.193.3\tJP\t日本\n"
            "2001:200:100::/47\tQQ\tSay \"hi\" \\\\ \\x01 bye\t2001:200:100::\t"
            "2001:200:100:ffff:ffff:ffff:ffff:ffff\n"
            "2001:200:100::/47\tJP\t日本\t2001:200:101::\t2001:200:101:ffff:ffff:ffff:ffff:ffff\n"
            "125.58.192.0-125.58.224.255\tJP\t日本\t125.58.192.0\t125.58.223.255\n"
            "125.58.192.0-125.58.224.255\t\t\t125.58.224.0\t125.58.224.255\n"
            "8.0.0.0/8\tUS\tUnited States\t8.0.0.0\t8.255.255.255\n"
            "15169\t\t\n");
  EXPECT_EQ(run.err,
            "zorvik-lookup: line 10: not an address (part 1 is not one to three decimal digits): "
            "15169\n");
  const Run as_numbers = Stream("2497\nAS2528\n", OutputFormat::kPlain, 0, {true});
  EXPECT_EQ(as_numbers.out, "2497\tJP\t日本\nAS2528\tJP\t日本\n");
  EXPECT_EQ(as_numbers.status, kAllAddresses);
}

TEST_F(LookupCommand, ExplainAndJsonWriteIpv6InItsCanonicalForm) {
  ZORVIK_SKIP_UNLESS_CP932();
  const Run explain = Stream("2001:0200:0100:0000::0001\nAS2500\n", OutputFormat::kExplain);
  EXPECT_EQ(explain.out,
            "2001:0200:0100:0000::0001\tQQ\tSay \"hi\" \\\\ \\x01 bye\tapnic\t2001:200:100::\t"
            "2001:200:100:ffff:ffff:ffff:ffff:ffff\tdelegated-apnic-latest.vorn:5\t20200101\t"
            "assigned\n"
            "AS2500\tJP\t日本\tapnic\t2497\t2528\tdelegated-apnic-latest.vorn:7\t20020405\t"
            "allocated\n");
  // A gap of a range: found false, with its own first and last.
  const Run json = Stream("2001:200:1::/48\n10.0.0.0-10.0.0.9\n", OutputFormat::kJson);
  EXPECT_EQ(json.out,
            "{\"input\":\"2001:200:1::/48\",\"found\":true,\"cc\":\"JP\",\"name\":\"日本\","
            "\"registry\":\"apnic\",\"first\":\"2001:200:1::\","
            "\"last\":\"2001:200:1:ffff:ffff:ffff:ffff:ffff\","
            "\"source\":\"delegated-apnic-latest.vorn:6\",\"date\":\"19990813\","
            "\"status\":\"allocated\"}\n"
            "{\"input\":\"10.0.0.0-10.0.0.9\",\"found\":false,\"cc\":null,\"name\":null,"
            "\"registry\":null,\"first\":\"10.0.0.0\",\"last\":\"10.0.0.9\",\"source\":null,"
            "\"date\":null,\"status\":null}\n");
}

TEST_F(LookupCommand, AllAddressesGiveStatusZero) {
  const Run run = Stream("8.8.8.8\n");
  EXPECT_EQ(run.status, kAllAddresses);
  EXPECT_EQ(run.err, "");
}

TEST_F(LookupCommand, EmptyLinesAreNotAddresses) {
  const Run run = Stream("\n8.8.8.8\n");
  EXPECT_EQ(run.out, "\t\t\n8.8.8.8\tUS\tUnited States\n");
  EXPECT_EQ(run.status, kSomeNotAddresses);
}

TEST_F(LookupCommand, ExplainAddsWhereEachAnswerComesFrom) {
  ZORVIK_SKIP_UNLESS_CP932();
  const Run run = Stream("125.58.193.3\n192.0.2.9\n10.0.0.1\n1.2.3\n", OutputFormat::kExplain);
  EXPECT_EQ(run.out,
            "125.58.193.3\tJP\t日本\tapnic\t125.58.192.0\t125.58.223.255\t"
            "delegated-apnic-latest.vorn:2\t20050101\tallocated\n"
            "192.0.2.9\t\t\tapnic\t192.0.2.0\t192.0.2.255\tdelegated-apnic-latest.vorn:3\t"
            "20200101\treserved\n"
            "10.0.0.1\t\t\t\t\t\t\t\t\n"
            "1.2.3\t\t\t\t\t\t\t\t\n");
  EXPECT_EQ(run.status, kSomeNotAddresses);
}

TEST_F(LookupCommand, JsonLinesEscapeWhateverTheDataHolds) {
  const Run run = Stream("198.51.100.7\n10.0.0.1\n1.2.3.x\"\xff\n1.2.3\n", OutputFormat::kJson);
  EXPECT_EQ(run.out,
            "{\"input\":\"198.51.100.7\",\"found\":true,\"cc\":\"QQ\","
            "\"name\":\"Say \\\"hi\\\" \\\\ \\u0001 bye\",\"registry\":\"apnic\","
            "\"first\":\"198.51.100.0\",\"last\":\"198.51.100.255\","
            "\"source\":\"delegated-apnic-latest.vorn:4\",\"date\":\"20200101\","
            "\"status\":\"assigned\"}\n"
            "{\"input\":\"10.0.0.1\",\"found\":false,\"cc\":null,\"name\":null,\"registry\":null,"
            "\"first\":null,\"last\":null,\"source\":null,\"date\":null,\"status\":null}\n"
            "{\"input\":\"1.2.3.x\\\"\xef\xbf\xbd\",\"found\":false,\"cc\":null,\"name\":null,"
            "\"registry\":null,\"first\":null,\"last\":null,\"source\":null,\"date\":null,"
            "\"status\":null,\"error\":\"not an address: part 4 is not one to three decimal "
            "digits\"}\n"
            "{\"input\":\"1.2.3\",\"found\":false,\"cc\":null,\"name\":null,\"registry\":null,"
            "\"first\":null,\"last\":null,\"source\":null,\"date\":null,\"status\":null,"
            "\"error\":\"not an address: fewer than four parts\"}\n");
}

// Enough input for many chunks on several threads: the answers keep the input's order, and the
// messages, from chunks here and there, theirs, each with its line's number.
TEST_F(LookupCommand, LongInputKeepsItsOrderAcrossChunksAndThreads) {
  ZORVIK_SKIP_UNLESS_CP932();
  std::string input;
  std::string expected;
  std::string messages;
  const auto bad = [&](int line) {
    input += "bad\n";
    expected += "bad\t\t\n";
    messages += "zorvik-lookup: line " + std::to_string(line) +
                ": not an address (part 1 is not one to three decimal digits): bad\n";
  };
  for (int i = 0; i < 300000; ++i) {
    if (i % 70000 == 69999) {
      bad(i + 1);
      continue;
    }
    const std::string address = i % 3 == 0   ? "8.0." + std::to_string(i % 256) + ".1"
                                : i % 3 == 1 ? "10.0.0." + std::to_string(i % 256)
                                             : "125.58.200." + std::to_string(i % 256);
    input += address + (i % 2 == 0 ? "\r\n" : "\n");
    expected += address + (i % 3 == 0   ? "\tUS\tUnited States\n"
                           : i % 3 == 1 ? "\t\t\n"
                                        : "\tJP\t日本\n");
  }
  bad(300001);
  for (const unsigned threads : {1U, 3U, 8U}) {
    const Run run = Stream(input, OutputFormat::kPlain, threads);
    EXPECT_TRUE(run.out == expected) << threads << " threads";
    EXPECT_EQ(run.err, messages) << threads << " threads";
  }
}

// Random inputs, of every kind of line, cut into small chunks of random sizes: read from the
// file side by side on several threads, or one chunk after another, the answers, the messages
// and the status are those of one thread reading the file through.
TEST_F(LookupCommand, ChunksReadSideBySideGiveTheAnswersOfOneReader) {
  const std::string kinds[] = {"8.8.8.8",
                               "125.58.200.7",
                               "10.0.0.1",
                               "2001:200::1",
                               "AS2497",
                               "192.0.2.0/30",
                               "not an address",
                               "",
                               "1.2.3",
                               "8.8.8.8\r",
                               std::string("a\0b", 3)};
  std::mt19937 random(23);
  for (int round = 0; round < 150; ++round) {
    std::string input;
    const int line_count = static_cast<int>(random() % 40);
    for (int i = 0; i < line_count; ++i) {
      if (random() % 12 == 0) {
        // Past the longest line, by a little or by several chunks; with a CR inside at times.
        std::string line(4090 + random() % 9000, 'x');
        line[random() % line.size()] = random() % 2 == 0 ? '\r' : 'y';
        input += line;
      } else {
        input += kinds[random() % std::size(kinds)];
      }
      if (i + 1 < line_count || random() % 2 == 0) {
        input += random() % 3 == 0 ? "\r\n" : "\n";
      }
    }
    const auto format = static_cast<OutputFormat>(random() % 3);
    const Run expected = Stream(input, format, 1);
    StreamChunks chunks;
    // Smaller than a line at times, or than a long line's kept start.
    chunks.size = 1 + random() % (random() % 2 == 0 ? 40 : 6000);
    chunks.first_size = random() % (chunks.size + 1);
    chunks.regular_files_side_by_side = random() % 4 != 0;
    const unsigned threads = 2 + random() % 4;
    const Run run = Stream(input, format, threads, {}, chunks);
    const std::string how = std::to_string(threads) + " threads, chunks of " +
                            std::to_string(chunks.size) + " after " +
                            std::to_string(chunks.first_size) +
                            (chunks.regular_files_side_by_side ? ", side by side" : "");
    ASSERT_TRUE(run.out == expected.out) << how << "\n" << run.out.substr(0, 400);
    ASSERT_EQ(run.err, expected.err) << how;
    ASSERT_EQ(run.status, expected.status) << how;
  }
}

// A file read side by side is read from its offset on, and left at its end: a second stream
// from the same file has nothing to read, as after a reader that read the file through.
TEST_F(LookupCommand, AFileIsReadFromItsOffsetAndLeftAtItsEnd) {
  const TempFile in = FileHolding("10.0.0.1\n8.8.8.8\n");
  ASSERT_EQ(std::fseek(in.get(), 9, SEEK_SET), 0);
  const TempFile out = EmptyFile();
  const TempFile err = EmptyFile();
  EXPECT_EQ(LookUpStream(*database_, in.get(), {out.get(), err.get()}, 3), kAllAddresses);
  EXPECT_EQ(LookUpStream(*database_, in.get(), {out.get(), err.get()}, 3), kAllAddresses);
  EXPECT_EQ(Contents(out.get()), "8.8.8.8\tUS\tUnited States\n");
  EXPECT_EQ(Contents(err.get()), "");
}

// A line over 4096 bytes, its line end not counted, is not an address, whether it fits in one
// read of the input or runs on past several; only its first 80 bytes are shown, cut where a
// character ends, and the next line keeps its number. The lenient reading takes the line at the
// limit for an address, so that the limit is what is tested.
TEST_F(LookupCommand, LinesOverTheLimitAreNotAddressesShownByTheirStart) {
  const std::string address = "8.8.8.8";
  const auto padded = [&](std::size_t length) {
    return address + std::string(length - address.size(), 'x');
  };
  const std::string past_reads(300'000, 'y');  // longer than one read of the input
  std::string japanese;
  while (japanese.size() <= kLongestInputLine) {
    japanese += "日本";
  }
  struct Case {
    const char* name;
    std::string line;  // line end included
    bool address;
    std::string shown;
  };
  const Case cases[] = {
      {"at the limit", padded(4096) + "\n", true, padded(4096)},
      {"at the limit, CR LF", padded(4096) + "\r\n", true, padded(4096)},
      {"one byte over", padded(4097) + "\n", false, padded(80)},
      {"one byte over, CR LF", padded(4097) + "\r\n", false, padded(80)},
      {"past several reads", padded(4096) + past_reads + "\r\n", false, padded(80)},
      // The cut lands right after a CR that is not the line's end.
      {"past several reads, CR inside", padded(4096) + "\r" + past_reads + "\n", false, padded(80)},
      {"cut where a character ends", japanese + "\n", false, japanese.substr(0, 78)},
  };
  for (const Case& test : cases) {
    const Run run = Stream(test.line + "8.8.8.8\n", OutputFormat::kPlain, 0,
                           QueryTextOptions{.lenient_ipv4 = true});
    const std::string expected = test.shown + (test.address ? "\tUS\tUnited States\n" : "\t\t\n") +
                                 "8.8.8.8\tUS\tUnited States\n";
    EXPECT_TRUE(run.out == expected) << test.name << ": " << run.out.substr(0, 200);
    EXPECT_EQ(run.status, test.address ? kAllAddresses : kSomeNotAddresses) << test.name;
    EXPECT_EQ(run.err, test.address ? ""
                                    : "zorvik-lookup: line 1: not an address (longer than 4096 "
                                      "bytes): " +
                                          test.shown + "\n")
        << test.name;
  }
  // The same at the end of the input, without a line end, and in JSON.
  const Run last = Stream("8.8.8.8\n" + padded(4097) + past_reads, OutputFormat::kJson);
  EXPECT_NE(last.out.find("\n{\"input\":\"" + padded(80) + "\",\"found\":false,"),
            std::string::npos)
      << last.out;
  EXPECT_NE(last.out.find("\"error\":\"not an address: longer than 4096 bytes\"}\n"),
            std::string::npos);
  EXPECT_EQ(last.err,
            "zorvik-lookup: line 2: not an address (longer than 4096 bytes): " + padded(80) + "\n");
}

TEST_F(LookupCommand, ArgumentsAreLookedUpInOrder) {
  ZORVIK_SKIP_UNLESS_CP932();
  const TempFile out = EmptyFile();
  const TempFile err = EmptyFile();
  const int status =
      LookUpArguments(*database_, {"125.58.193.3", "x.y", "8.8.8.8"}, {out.get(), err.get()});
  EXPECT_EQ(Contents(out.get()), "125.58.193.3\tJP\t日本\nx.y\t\t\n8.8.8.8\tUS\tUnited States\n");
  EXPECT_EQ(
      Contents(err.get()),
      "zorvik-lookup: argument 2: not an address (part 1 is not one to three decimal digits): "
      "x.y\n");
  EXPECT_EQ(status, kSomeNotAddresses);
}

#ifndef _WIN32
// Reads from `descriptor` until `wanted` bytes are in, or `patience` passes with none coming.
std::string ReadWithin(int descriptor, std::size_t wanted, std::chrono::milliseconds patience) {
  std::string got;
  while (got.size() < wanted) {
    pollfd readable{descriptor, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(patience.count())) <= 0) {
      break;
    }
    char buffer[256];
    const ssize_t n = read(descriptor, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// As `tail -f log | zorvik-lookup` has it: each answer is out while the writer is still there,
// before another line or the end of the input comes.
TEST_F(LookupCommand, EachLineIsAnsweredBeforeTheNextArrives) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  std::FILE* in = fdopen(input[0], "r");
  std::FILE* out = fdopen(output[1], "w");
  const TempFile err = EmptyFile();
  std::thread command([&] { LookUpStream(*database_, in, {out, err.get()}, 2); });

  const std::string first = "8.8.8.8\tUS\tUnited States\n";
  ASSERT_EQ(write(input[1], "8.8.8.8\n", 8), 8);
  EXPECT_EQ(ReadWithin(output[0], first.size(), std::chrono::seconds(20)), first);
  // Half a line is not a line: it waits for its end.
  ASSERT_EQ(write(input[1], "10.0.", 5), 5);
  EXPECT_EQ(ReadWithin(output[0], 1, std::chrono::milliseconds(200)), "");
  ASSERT_EQ(write(input[1], "0.1\n", 4), 4);
  EXPECT_EQ(ReadWithin(output[0], 11, std::chrono::seconds(20)), "10.0.0.1\t\t\n");

  close(input[1]);
  command.join();
  std::fclose(in);
  std::fclose(out);
  close(output[0]);
}
#endif

// The installed program, as a user runs it from a POSIX shell; tests/windows runs it on Windows.
#ifndef _WIN32
TEST(LookupProgram, LooksUpArgumentsAndStandardInput) {
  const TestFolder data;
  WriteFixture(data);
  const std::string folder = "--data '" + data.path().string() + "'";
  const ProgramRun arguments = RunLookupProgram(folder + " 8.8.8.8 125.58.193.3 10.0.0.1");
  EXPECT_EQ(arguments.status, 0);
  EXPECT_EQ(arguments.out, "8.8.8.8\tUS\tUnited States\n125.58.193.3\tJP\t日本\n10.0.0.1\t\t\n");
  const ProgramRun input = RunLookupProgram(folder, "8.8.8.8\r\nnot an address\r\n");
  EXPECT_EQ(input.status, 1);
  EXPECT_EQ(input.out, "8.8.8.8\tUS\tUnited States\nnot an address\t\t\n");
  EXPECT_NE(input.err.find("line 2"), std::string::npos);
}

// The registries' files of 2026-02-13 with the project's country file: an IPv6 address, an AS
// number and a range of the files' own lines.
TEST(LookupProgram, AnswersIpv6AsNumbersAndRangesFromTheRegistriesFiles) {
  const auto statistics = testing::SharedStatistics("2026-02-13");
  if (statistics.empty()) {
    GTEST_SKIP() << "the registries' statistics are not on this machine (../shared/rir)";
  }
  const TestFolder data;
  data.Write(kCountryFileName, "Japan\tJP\r\nAustralia\tAU\r\nChina\tCN\r\nThailand\tTH\r\n");
  for (const RegistryFile& registry : kRegistryFiles) {
    const std::string name(registry.file_name);
    std::filesystem::create_symlink(statistics / name.substr(0, name.size() - 5),
                                    data.path() / name);
  }
  const ProgramRun run =
      RunLookupProgram("--data '" + data.path().string() + "' 2001:200::1 AS2497 1.0.0.0/8");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find("1.0.0.0/8")),
            "2001:200::1\tJP\tJapan\nAS2497\tJP\tJapan\n");
  EXPECT_NE(run.out.find("\n1.0.0.0/8\tAU\tAustralia\t1.0.0.0\t1.0.0.255\n"
                         "1.0.0.0/8\tCN\tChina\t1.0.1.0\t1.0.1.255\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\t1.255.255.255\n")) << run.out;
}

TEST(LookupProgram, DataFolderThatCannotBeLoadedIsStatusTwo) {
  const TestFolder data;
  WriteFixture(data);
  std::filesystem::remove(data.path() / "delegated-lacnic-latest.vorn");
  const ProgramRun run = RunLookupProgram("--data '" + data.path().string() + "' 8.8.8.8");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("delegated-lacnic-latest.vorn: No such file or directory"),
            std::string::npos)
      << run.err;
}

TEST(LookupProgram, ClosedOutputPipeEndsQuietly) {
  const TestFolder data;
  WriteFixture(data);
  const TestFolder scratch;
  std::string input;
  for (int i = 0; i < 2000000; ++i) {
    input += "8.8.8.8\n";
  }
  const auto in = scratch.Write("big.txt", input);
  const auto err = scratch.path() / "stderr.txt";
  const std::string command = "set -o pipefail; '" + std::string(ZORVIK_LOOKUP_EXE) + "' --data '" +
                              data.path().string() + "' <'" + in.string() + "' 2>'" + err.string() +
                              "' | head -n 1 >/dev/null";
  const int raw = std::system(("bash -c \"" + command + "\"").c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  EXPECT_EQ(std::filesystem::file_size(err), 0U);
}

TEST(LookupProgram, UsageErrorsAreStatusTwo) {
  EXPECT_EQ(RunLookupProgram("--no-such-option").status, 2);
  const ProgramRun version = RunLookupProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("zorvik-lookup"), std::string::npos);
  EXPECT_EQ(RunLookupProgram("--help").status, 0);
  EXPECT_EQ(RunLookupProgram("--json --explain 1.2.3.4").status, 2);
  EXPECT_EQ(RunLookupProgram("--check 1.2.3.4").status, 2);
}
#endif

}  // namespace
}  // namespace zorvik
