// Speed of the search and of loading, on a real data folder, against the baselines they are
// judged by: libmaxminddb for the search, reading the same files for loading. Prints the usual
// benchmark table and then a summary with the ratios.
//
//   zorvik_bench [--data=DIR] [--mmdb=FILE] [benchmark flags]
//
// DIR is a data folder (the six files); FILE a MaxMind country database. Each may also come
// from ZORVIK_BENCH_DATA and ZORVIK_BENCH_MMDB. Without a data folder nothing runs; without a
// database the libmaxminddb comparison is left out.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_splitter.hpp"
#include "cli/chunk_answers.hpp"
#include "cli/lookup_command.hpp"
#include "data/data_folder.hpp"
#include "data/load_data.hpp"
#include "file_scan.hpp"
#include "linear_scan.hpp"
#include "lookup/address_database.hpp"
#include "lookup/ipv6_index.hpp"
#include "lookup/kept_index_file.hpp"
#include "mmdb_peer.hpp"
#include "overlapping_copies.hpp"
#include "random_addresses.hpp"
#include "summary_reporter.hpp"

namespace zorvik::bench {
namespace {

constexpr std::size_t kSearchAddresses = 10'000'000;
constexpr std::size_t kScanAddresses = 2'000;
// Lines of the stream's answering, in chunks of the size the command reads.
constexpr std::size_t kStreamLines = 1'000'000;
constexpr std::size_t kStreamChunk = std::size_t{1} << 18;

// Targets: the search at least this many times faster than libmaxminddb, loading at most this
// many times slower than reading the files.
constexpr double kSearchTarget = 20;
constexpr double kLoadTarget = 4;
// An IPv6 search at most this many times as long as an IPv4 one.
constexpr double kIpv6SearchTarget = 2;
// An address's answer with its code and name, in nanoseconds at most.
constexpr double kAnswerTarget = 8;
// The index built over this many overlapping copies of the table at most this many times as
// long as over the table: its build grows no faster than the table. Copy k's starts move up by
// k times the shift, an odd number below the size of nearly every block, so that the copies
// overlap each other and their range edges fall at every alignment.
constexpr int kCopies = 8;
constexpr std::uint32_t kCopyShift = 37;
constexpr double kBuildGrowthTarget = 10;

struct Options {
  std::filesystem::path data;
  std::filesystem::path mmdb;
};

// Takes --data= and --mmdb= out of the arguments that the benchmark library did not claim.
Options ReadOptions(int argc, char** argv) {
  Options options;
  if (const char* data = std::getenv("ZORVIK_BENCH_DATA")) {
    options.data = data;
  }
  if (const char* mmdb = std::getenv("ZORVIK_BENCH_MMDB")) {
    options.mmdb = mmdb;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--data=")) {
      options.data = argument.substr(7);
    } else if (argument.starts_with("--mmdb=")) {
      options.mmdb = argument.substr(7);
    } else {
      std::fprintf(stderr, "zorvik_bench: unknown argument %s\n", argv[i]);
      std::exit(2);
    }
  }
  return options;
}

// What the benchmarks share: the loaded data, the addresses and what each benchmark found.
struct Context {
  std::filesystem::path folder;
  std::vector<std::filesystem::path> files;
  AddressDatabase database;
  std::vector<std::uint32_t> addresses;
  std::vector<Ipv6Address> ipv6_addresses;
  std::optional<MmdbPeer> peer;
  TextBlockTable text_table;
  std::vector<AddressBlock> copies;    // kCopies overlapping copies of the block table
  std::string address_lines;           // the first kStreamLines addresses, one per line
  std::filesystem::path address_file;  // every address, one per line, for the whole stream
  double found_by_index = 0;
  double found_by_ipv6_index = 0;
  double found_by_peer = 0;
};

void BenchFindBlock(benchmark::State& state, Context& context) {
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::uint32_t address : context.addresses) {
      found += FindBlock(context.database.index, address).has_value() ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  context.found_by_index = static_cast<double>(found) / context.addresses.size();
  state.counters["found"] = context.found_by_index;
  state.SetItemsProcessed(state.iterations() * context.addresses.size());
}

void BenchFindIpv6Block(benchmark::State& state, Context& context) {
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const Ipv6Address& address : context.ipv6_addresses) {
      found += OwnerRow(context.database.ipv6_index, address) != Ipv6Index::kNoRow ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  context.found_by_ipv6_index = static_cast<double>(found) / context.ipv6_addresses.size();
  state.counters["found"] = context.found_by_ipv6_index;
  state.SetItemsProcessed(state.iterations() * context.ipv6_addresses.size());
}

// The same search on the same addresses through the batch interface, as the command uses it.
void BenchFindOwners(benchmark::State& state, Context& context) {
  std::vector<BlockIndex::Owner> owners(context.addresses.size());
  std::size_t found = 0;
  for (auto _ : state) {
    FindOwners(context.database.index, context.addresses, owners);
    found = static_cast<std::size_t>(std::count_if(
        owners.begin(), owners.end(),
        [](const BlockIndex::Owner& owner) { return owner.row != BlockIndex::kNoRow; }));
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found) / context.addresses.size();
  state.SetItemsProcessed(state.iterations() * context.addresses.size());
}

// An answer with its code and name, one address at a time, as a script's single lookup gets it.
void BenchLookupAddressValue(benchmark::State& state, Context& context) {
  std::size_t name_bytes = 0;
  for (auto _ : state) {
    name_bytes = 0;
    for (const std::uint32_t address : context.addresses) {
      const CodeAnswer answer = LookupAddressValue(context.database, address);
      name_bytes += answer.cc.size() + answer.name.size();
    }
    benchmark::DoNotOptimize(name_bytes);
  }
  state.SetItemsProcessed(state.iterations() * context.addresses.size());
}

// The same answers through the batch interface, as the stream gets them: 64 addresses at a
// time into answers that are used and then overwritten by the next group's.
void BenchAnswerAddresses(benchmark::State& state, Context& context) {
  constexpr std::size_t kGroup = 64;
  std::array<LookupAnswer, kGroup> answers{};
  const std::span<const std::uint32_t> addresses = context.addresses;
  std::size_t name_bytes = 0;
  for (auto _ : state) {
    name_bytes = 0;
    for (std::size_t begin = 0; begin < addresses.size(); begin += kGroup) {
      const std::size_t count = std::min(kGroup, addresses.size() - begin);
      AnswerAddresses(context.database, addresses.subspan(begin, count),
                      std::span(answers).first(count));
      for (std::size_t i = 0; i < count; ++i) {
        name_bytes += answers[i].cc.size() + answers[i].name.size();
      }
    }
    benchmark::DoNotOptimize(name_bytes);
  }
  state.SetItemsProcessed(state.iterations() * context.addresses.size());
}

void BenchMmdb(benchmark::State& state, Context& context) {
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::uint32_t address : context.addresses) {
      found += context.peer->Holds(address) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  context.found_by_peer = static_cast<double>(found) / context.addresses.size();
  state.counters["found"] = context.found_by_peer;
  state.SetItemsProcessed(state.iterations() * context.addresses.size());
}

void BenchLinearScan(benchmark::State& state, Context& context) {
  const std::size_t count = std::min(kScanAddresses, context.addresses.size());
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (std::size_t i = 0; i < count; ++i) {
      found += LinearScan(context.text_table, context.addresses[i]).has_value() ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found) / count;
  state.SetItemsProcessed(state.iterations() * count);
}

// Takes away the folder's kept index, wherever it was written, so that the next open is a first.
void RemoveKeptIndexes(const std::filesystem::path& folder) {
  for (const auto& place : KeptIndexPlaces(folder)) {
    std::error_code ignored;
    std::filesystem::remove(place, ignored);
  }
}

// The first start after an update: no kept index yet, so the text files are loaded and the
// index written.
void BenchFirstOpen(benchmark::State& state, Context& context) {
  for (auto _ : state) {
    state.PauseTiming();
    RemoveKeptIndexes(context.folder);
    state.ResumeTiming();
    auto database = OpenAddressDatabase(context.folder);
    if (!database || database->loaded == nullptr) {
      state.SkipWithError("the first open did not load the text files");
      break;
    }
    state.PauseTiming();
    { auto gone = std::move(database); }
    state.ResumeTiming();
  }
}

// The same until the index is in place: the database dropped, which waits for the writer that
// the open started (and frees the tables, which FirstOpen leaves out).
void BenchFirstOpenUntilWritten(benchmark::State& state, Context& context) {
  for (auto _ : state) {
    state.PauseTiming();
    RemoveKeptIndexes(context.folder);
    state.ResumeTiming();
    {
      auto database = OpenAddressDatabase(context.folder);
      if (!database || database->loaded == nullptr) {
        state.SkipWithError("the first open did not load the text files");
        break;
      }
    }
    std::error_code error;
    if (!std::filesystem::exists(KeptIndexPlaces(context.folder).front(), error)) {
      state.SkipWithError("the first open wrote no kept index in the data folder");
      break;
    }
  }
}

// Every later start: the kept index mapped and checked.
void BenchOpenKeptIndex(benchmark::State& state, Context& context) {
  if (!OpenAddressDatabase(context.folder)) {
    state.SkipWithError("the data folder does not load");
    return;
  }
  for (auto _ : state) {
    auto database = OpenAddressDatabase(context.folder);
    if (!database || database->loaded != nullptr) {
      state.SkipWithError("the kept index was not read");
      break;
    }
    benchmark::DoNotOptimize(database);
  }
}

void BenchOpenAddressDatabase(benchmark::State& state, Context& context) {
  for (auto _ : state) {
    auto database = LoadAddressDatabase(context.folder);
    if (!database) {
      state.SkipWithError(Describe(database.error()).c_str());
      break;
    }
    benchmark::DoNotOptimize(database);
    // Freeing the tables is not part of loading them.
    state.PauseTiming();
    { auto gone = std::move(database); }
    state.ResumeTiming();
  }
}

// The tables alone, without the index: how much of the loading the files' reading takes.
void BenchLoadData(benchmark::State& state, Context& context) {
  for (auto _ : state) {
    auto data = LoadData(context.folder);
    if (!data) {
      state.SkipWithError(Describe(data.error()).c_str());
      break;
    }
    benchmark::DoNotOptimize(data);
    state.PauseTiming();
    { auto gone = std::move(data); }
    state.ResumeTiming();
  }
}

void BenchBuildBlockIndex(benchmark::State& state, std::span<const AddressBlock> rows) {
  for (auto _ : state) {
    BlockIndex index = BuildBlockIndex(rows);
    benchmark::DoNotOptimize(index);
    state.PauseTiming();
    { auto gone = std::move(index); }
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows.size());
}

// The IPv4 sweep alone, the first step of the block index, in its way and taking every block
// one by one.
template <typename Sweep>
void BenchSweep(benchmark::State& state, std::span<const AddressBlock> rows, Sweep sweep) {
  for (auto _ : state) {
    auto ranges = sweep(rows);
    benchmark::DoNotOptimize(ranges);
    state.PauseTiming();
    { auto gone = std::move(ranges); }
    state.ResumeTiming();
  }
}

void BenchBuildIpv6Index(benchmark::State& state, std::span<const Ipv6Block> rows) {
  for (auto _ : state) {
    Ipv6Index index = BuildIpv6Index(rows);
    benchmark::DoNotOptimize(index);
    state.PauseTiming();
    { auto gone = std::move(index); }
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows.size());
}

void BenchReadAndCountLines(benchmark::State& state, Context& context) {
  for (auto _ : state) {
    const auto line_feeds = CountLineFeeds(context.files);
    if (!line_feeds) {
      state.SkipWithError("cannot read the data files");
      break;
    }
    benchmark::DoNotOptimize(*line_feeds);
  }
}

// The stream's answering of address lines (plain answers), chunk by chunk as the command
// reads them, in one of its ways; the answers of each chunk are kept until the next.
enum class StreamWay { kSixteenBytesAtOnce, kByteByByte, kByQueries };

void BenchAnswerChunks(benchmark::State& state, Context& context, StreamWay way) {
  const AnswerFormatter formatter(context.database, OutputFormat::kPlain);
  const std::vector<std::string_view> chunks = CutAtLineStarts(context.address_lines, kStreamChunk);
  Answers answers;
  for (auto _ : state) {
    for (const std::string_view chunk : chunks) {
      answers.Clear();
      switch (way) {
        case StreamWay::kSixteenBytesAtOnce:
          AnswerPlainChunk(formatter, chunk, {}, answers, PlainLineReading::kSixteenBytesAtOnce);
          break;
        case StreamWay::kByteByByte:
          AnswerPlainChunk(formatter, chunk, {}, answers, PlainLineReading::kByteByByte);
          break;
        case StreamWay::kByQueries:
          AnswerChunkByQueries(formatter, chunk, {}, answers);
          break;
      }
      benchmark::DoNotOptimize(answers.output.data());
    }
  }
}

// The whole stream over the address file on the threads the command takes by itself, its
// chunks read side by side or one after another, the answers thrown away so that the reading
// and answering are what is timed.
void BenchLookUpStream(benchmark::State& state, Context& context, bool side_by_side) {
  std::FILE* out = std::fopen("/dev/null", "w");
  StreamChunks chunks;
  chunks.regular_files_side_by_side = side_by_side;
  for (auto _ : state) {
    std::FILE* in = std::fopen(context.address_file.c_str(), "rb");
    const int status = in == nullptr ? kUsageOrDataError
                                     : LookUpStream(context.database, in, {out, out}, 0, chunks);
    if (in != nullptr) {
      std::fclose(in);
    }
    if (status != kAllAddresses) {
      state.SkipWithError("the stream failed");
      break;
    }
  }
  if (out != nullptr) {
    std::fclose(out);
  }
}

// Writes every address, one per line, to a new temporary file; its path, or none.
std::optional<std::filesystem::path> WriteAddressFile(const std::vector<std::uint32_t>& addresses) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-bench-XXXXXX").string();
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) {
    return std::nullopt;
  }
  std::string text;
  for (const std::uint32_t address : addresses) {
    text += FormatDottedAddress(address);
    text += '\n';
  }
  const bool written =
      write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(descriptor);
  if (!written) {
    std::filesystem::remove(pattern);
    return std::nullopt;
  }
  return pattern;
}

void PrintRatio(const char* what, double ratio, const char* relation, double target, bool met) {
  std::printf("  %-44s %8.1f   (target %s %.0f: %s)\n", what, ratio, relation, target,
              met ? "met" : "MISSED");
}

void PrintSummary(const Context& context, const SummaryReporter& reporter) {
  const auto per_lookup = [&](const char* name, std::size_t lookups) -> std::optional<double> {
    const auto seconds = reporter.SecondsPerIteration(name);
    if (!seconds) {
      return std::nullopt;
    }
    return *seconds / static_cast<double>(lookups) * 1e9;
  };
  const auto index_ns = per_lookup("FindBlock", context.addresses.size());
  const auto batch_ns = per_lookup("FindOwners", context.addresses.size());
  const auto answer_ns = per_lookup("LookupAddressValue", context.addresses.size());
  const auto answers_ns = per_lookup("AnswerAddresses", context.addresses.size());
  const auto ipv6_ns = per_lookup("FindIpv6Block", context.ipv6_addresses.size());
  const auto peer_ns = per_lookup("MMDB_lookup_sockaddr", context.addresses.size());
  const auto scan_ns = per_lookup("LinearScan", std::min(kScanAddresses, context.addresses.size()));
  const auto load_s = reporter.SecondsPerIteration("OpenAddressDatabase");
  const auto tables_s = reporter.SecondsPerIteration("LoadData");
  const auto first_open_s = reporter.SecondsPerIteration("FirstOpen");
  const auto first_written_s = reporter.SecondsPerIteration("FirstOpenUntilWritten");
  const auto kept_open_s = reporter.SecondsPerIteration("OpenKeptIndex");
  const auto read_s = reporter.SecondsPerIteration("ReadAndCountLines");
  const auto build_s = reporter.SecondsPerIteration("BuildBlockIndex");
  const auto copies_build_s = reporter.SecondsPerIteration("BuildBlockIndexOfCopies");
  const auto stream_ns = per_lookup("AnswerChunk", kStreamLines);
  const auto stream_bytes_ns = per_lookup("AnswerChunkByteByByte", kStreamLines);
  const auto stream_queries_ns = per_lookup("AnswerChunkByQueries", kStreamLines);
  const auto stream_side_by_side_s = reporter.SecondsPerIteration("LookUpStream");
  const auto stream_in_turn_s = reporter.SecondsPerIteration("LookUpStreamReadInTurn");

  std::uintmax_t total_bytes = 0;
  for (const auto& file : context.files) {
    total_bytes += std::filesystem::file_size(file);
  }
  const BlockTable& blocks = context.database.loaded->blocks;
  std::printf("\nSummary: %zu IPv4, %zu IPv6 and %zu AS-number blocks, six files of %ju bytes\n",
              blocks.rows.size(), blocks.ipv6_rows.size(), blocks.asn_rows.size(), total_bytes);
  if (index_ns) {
    std::printf("  %-44s %8.1f ns  (%.1f%% of addresses found)\n", "FindBlock, per lookup",
                *index_ns, context.found_by_index * 100);
  }
  if (ipv6_ns) {
    std::printf("  %-44s %8.1f ns  (%zu IPv6 blocks)\n", "FindIpv6Block, per lookup", *ipv6_ns,
                context.database.loaded->blocks.ipv6_rows.size());
  }
  if (index_ns && ipv6_ns) {
    const double ratio = *ipv6_ns / *index_ns;
    PrintRatio("FindIpv6Block time / FindBlock time", ratio, "<=", kIpv6SearchTarget,
               ratio <= kIpv6SearchTarget);
  }
  if (peer_ns) {
    std::printf("  %-44s %8.1f ns  (%.1f%% of addresses found)\n",
                "MMDB_lookup_sockaddr, per lookup", *peer_ns, context.found_by_peer * 100);
  }
  if (batch_ns) {
    std::printf("  %-44s %8.1f ns\n", "FindOwners (batches, with the code), per lookup", *batch_ns);
  }
  const CodeIndex& code_index = context.database.code_index;
  std::printf("  %-44s %8.1f MB  (%zu parts)\n", "code index",
              static_cast<double>(code_index.prefixes.span().size_bytes() +
                                  code_index.parts.span().size_bytes()) /
                  1e6,
              code_index.parts.size());
  if (answer_ns) {
    std::printf("  %-44s %8.1f ns  (target <= %.0f: %s)\n", "LookupAddressValue (code and name)",
                *answer_ns, kAnswerTarget, *answer_ns <= kAnswerTarget ? "met" : "MISSED");
  }
  if (answers_ns) {
    // The answer with its row, for every output but the plain one; the target is the code and
    // name's, above.
    std::printf("  %-44s %8.1f ns\n", "AnswerAddresses (with the row), per lookup", *answers_ns);
  }
  if (index_ns && peer_ns) {
    const double ratio = *peer_ns / *index_ns;
    PrintRatio("libmaxminddb time / FindBlock time", ratio, ">=", kSearchTarget,
               ratio >= kSearchTarget);
  }
  if (batch_ns && peer_ns) {
    // Not the target's measure: FindOwners also fetches each owner's country code, a step
    // that MMDB_lookup_sockaddr leaves to MMDB_get_value.
    std::printf("  %-44s %8.1f\n", "libmaxminddb time / FindOwners time", *peer_ns / *batch_ns);
  }
  if (stream_ns && stream_bytes_ns && stream_queries_ns) {
    std::printf("  %-44s %8.1f ns\n", "stream answers, per line (16 bytes at once)", *stream_ns);
    std::printf("  %-44s %8.1f ns\n", "  a byte at a time", *stream_bytes_ns);
    std::printf("  %-44s %8.1f ns\n", "  each line a query", *stream_queries_ns);
  }
  if (stream_side_by_side_s && stream_in_turn_s) {
    std::printf("  %-44s %8.1f ms  (%zu lines, answers thrown away)\n",
                "stream from a file, chunks read side by side", *stream_side_by_side_s * 1e3,
                context.addresses.size());
    std::printf("  %-44s %8.1f ms  (%.2f times as long)\n", "  one after another",
                *stream_in_turn_s * 1e3, *stream_in_turn_s / *stream_side_by_side_s);
  }
  if (scan_ns) {
    std::printf("  %-44s %8.2f ms\n", "linear scan (old algorithm), per lookup", *scan_ns / 1e6);
  }
  if (index_ns && scan_ns) {
    std::printf("  %-44s %8.0f\n", "linear scan time / FindBlock time", *scan_ns / *index_ns);
  }
  if (load_s) {
    std::printf("  %-44s %8.1f ms\n", "OpenAddressDatabase (load + index)", *load_s * 1e3);
  }
  if (tables_s) {
    std::printf("  %-44s %8.1f ms\n", "LoadData (the tables, no index)", *tables_s * 1e3);
  }
  if (read_s) {
    std::printf("  %-44s %8.1f ms\n", "read the six files and count lines", *read_s * 1e3);
  }
  if (load_s && read_s) {
    const double ratio = *load_s / *read_s;
    PrintRatio("load time / read time", ratio, "<=", kLoadTarget, ratio <= kLoadTarget);
  }
  if (first_open_s && read_s) {
    std::printf("  %-44s %8.1f ms\n", "first open: load, index, start the writer",
                *first_open_s * 1e3);
    const double ratio = *first_open_s / *read_s;
    PrintRatio("first open time / read time", ratio, "<=", kLoadTarget, ratio <= kLoadTarget);
  }
  if (first_written_s && read_s) {
    std::printf("  %-44s %8.1f ms  (%.1f times the read)\n",
                "first open until the index is written", *first_written_s * 1e3,
                *first_written_s / *read_s);
  }
  if (kept_open_s) {
    std::printf("  %-44s %8.2f ms\n", "open with the kept index", *kept_open_s * 1e3);
  }
  if (build_s) {
    std::printf("  %-44s %8.1f ms\n", "BuildBlockIndex, the table", *build_s * 1e3);
  }
  if (copies_build_s) {
    const std::string what = "BuildBlockIndex, " + std::to_string(kCopies) + " overlapping copies";
    std::printf("  %-44s %8.1f ms  (%zu rows)\n", what.c_str(), *copies_build_s * 1e3,
                context.copies.size());
  }
  if (build_s && copies_build_s) {
    const double ratio = *copies_build_s / *build_s;
    PrintRatio("copies' build time / the table's", ratio, "<=", kBuildGrowthTarget,
               ratio <= kBuildGrowthTarget);
  }
}

int Main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const Options options = ReadOptions(argc, argv);
  std::error_code error;
  if (options.data.empty() || !std::filesystem::is_directory(options.data, error)) {
    std::printf(
        "zorvik_bench: skipped, no data folder (pass --data=DIR or set ZORVIK_BENCH_DATA)\n");
    return 0;
  }

  auto database = LoadAddressDatabase(options.data);
  if (!database) {
    std::fprintf(stderr, "zorvik_bench: %s\n", Describe(database.error()).c_str());
    return 1;
  }
  Context context{
      options.data, {}, std::move(database).value(), {}, {}, {}, {}, {}, {}, {}, 0, 0, 0};
  context.files.push_back(options.data / kCountryFileName);
  for (const RegistryFile& registry : kRegistryFiles) {
    context.files.push_back(options.data / registry.file_name);
  }
  context.addresses = RandomAddresses(kSearchAddresses);
  if (!context.database.loaded->blocks.ipv6_rows.empty()) {
    context.ipv6_addresses =
        RandomIpv6AddressesInRows(context.database.loaded->blocks.ipv6_rows, kSearchAddresses);
  }
  for (std::size_t i = 0; i < std::min(kStreamLines, context.addresses.size()); ++i) {
    context.address_lines += FormatDottedAddress(context.addresses[i]);
    context.address_lines += '\n';
  }
  context.text_table = ToTextTable(context.database.loaded->blocks.rows);
  context.copies = OverlappingCopies(context.database.loaded->blocks.rows, kCopies, kCopyShift);

  if (options.mmdb.empty()) {
    std::printf("libmaxminddb: skipped, no database (pass --mmdb=FILE or set ZORVIK_BENCH_MMDB)\n");
  } else if (auto peer = MmdbPeer::Open(options.mmdb)) {
    context.peer.emplace(std::move(peer).value());
  } else {
    std::printf("libmaxminddb: skipped, cannot open %s: %s\n", options.mmdb.c_str(),
                peer.error().c_str());
  }

  const auto bind = [&context](void (*bench)(benchmark::State&, Context&)) {
    return [&context, bench](benchmark::State& state) { bench(state, context); };
  };
  benchmark::RegisterBenchmark("FindBlock", bind(BenchFindBlock))->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FindOwners", bind(BenchFindOwners))->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LookupAddressValue", bind(BenchLookupAddressValue))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("AnswerAddresses", bind(BenchAnswerAddresses))
      ->Unit(benchmark::kMillisecond);
  if (!context.ipv6_addresses.empty()) {
    benchmark::RegisterBenchmark("FindIpv6Block", bind(BenchFindIpv6Block))
        ->Unit(benchmark::kMillisecond);
  }
  if (context.peer) {
    benchmark::RegisterBenchmark("MMDB_lookup_sockaddr", bind(BenchMmdb))
        ->Unit(benchmark::kMillisecond);
  }
  const auto stream = [&context](StreamWay way) {
    return [&context, way](benchmark::State& state) { BenchAnswerChunks(state, context, way); };
  };
  benchmark::RegisterBenchmark("AnswerChunk", stream(StreamWay::kSixteenBytesAtOnce))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("AnswerChunkByteByByte", stream(StreamWay::kByteByByte))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("AnswerChunkByQueries", stream(StreamWay::kByQueries))
      ->Unit(benchmark::kMillisecond);
  if (const auto file = WriteAddressFile(context.addresses)) {
    context.address_file = *file;
    const auto whole_stream = [&context](bool side_by_side) {
      return [&context, side_by_side](benchmark::State& state) {
        BenchLookUpStream(state, context, side_by_side);
      };
    };
    benchmark::RegisterBenchmark("LookUpStream", whole_stream(true))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("LookUpStreamReadInTurn", whole_stream(false))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  } else {
    std::printf("stream from a file: skipped, cannot write the address file\n");
  }
  benchmark::RegisterBenchmark("LinearScan", bind(BenchLinearScan))
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("OpenAddressDatabase", bind(BenchOpenAddressDatabase))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("FirstOpen", bind(BenchFirstOpen))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("FirstOpenUntilWritten", bind(BenchFirstOpenUntilWritten))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("OpenKeptIndex", bind(BenchOpenKeptIndex))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("LoadData", bind(BenchLoadData))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BuildBlockIndex",
                               [&context](benchmark::State& state) {
                                 BenchBuildBlockIndex(state, context.database.loaded->blocks.rows);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BlockRangesOf",
                               [&context](benchmark::State& state) {
                                 BenchSweep(state, context.database.loaded->blocks.rows,
                                            [](auto rows) { return BlockRangesOf(rows); });
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BlockRangesOneByOne",
                               [&context](benchmark::State& state) {
                                 BenchSweep(state, context.database.loaded->blocks.rows,
                                            [](auto rows) { return BlockRangesOneByOne(rows); });
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BuildIpv6Index",
                               [&context](benchmark::State& state) {
                                 BenchBuildIpv6Index(state,
                                                     context.database.loaded->blocks.ipv6_rows);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(
      "BuildBlockIndexOfCopies",
      [&context](benchmark::State& state) { BenchBuildBlockIndex(state, context.copies); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ReadAndCountLines", bind(BenchReadAndCountLines))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  // Colour only on a terminal, so that piped output stays plain text.
  SummaryReporter reporter(isatty(STDOUT_FILENO) != 0);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintSummary(context, reporter);
  if (!context.address_file.empty()) {
    std::filesystem::remove(context.address_file, error);
  }
  return 0;
}

}  // namespace
}  // namespace zorvik::bench

int main(int argc, char** argv) { return zorvik::bench::Main(argc, argv); }
