#include "data/block_table.hpp"

#include <algorithm>
#include <optional>

#include "data/data_file_reader.hpp"
#include "data/data_folder.hpp"
#include "data/fields.hpp"
#include "lookup/dotted_address.hpp"

namespace zorvik {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::uint32_t kLargestValue = 2147483647;

// Field 5: decimal digits alone, 1 to 2^31 - 1.
Expected<std::uint32_t, std::string> ParseValue(std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::string("value is not decimal digits");
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    value =
        std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kAddressSpace);
  }
  if (value == 0) {
    return std::string("value is 0");
  }
  if (value > kLargestValue) {
    return std::string("value is above 2147483647");
  }
  return static_cast<std::uint32_t>(value);
}

// The block a line describes, or why it cannot be one.
Expected<AddressBlock, std::string> ParseBlock(const Fields& fields) {
  if (fields.count < 5) {
    return std::string("fewer than five fields");
  }
  const auto start = ParseDottedAddress(fields[4]);
  if (!start) {
    return "start is not an address: " + Describe(start.error());
  }
  const auto value = ParseValue(fields[5]);
  if (!value) {
    return value.error();
  }
  if (std::uint64_t{*start} + *value > kAddressSpace) {
    return std::string("block runs past 255.255.255.255");
  }
  AddressBlock block;
  block.start = *start;
  block.value = *value;
  return block;
}

}  // namespace

CodeId BlockTable::IdOfCode(std::string_view code) {
  std::string key(code);
  const auto [entry, inserted] = code_ids.try_emplace(key, static_cast<CodeId>(codes.size()));
  if (inserted) {
    codes.push_back(std::move(key));
  }
  return entry->second;
}

Expected<FileReport, LoadError> LoadRegistryFile(const std::filesystem::path& path,
                                                 std::size_t registry, BlockTable& table) {
  auto reader = DataFileReader::Open(path);
  if (!reader) {
    return reader.error();
  }
  const std::string_view word = kRegistryFiles.at(registry).word;
  FileReport report;
  report.path = path;
  const std::size_t rows_before = table.rows.size();
  std::string_view line;
  while (reader->Next(line)) {
    const Fields fields = SplitFields(line, '|');
    if (fields.count == 0 || fields[1] != word || fields.count < 3 || fields[2] == "*" ||
        fields[3] != "ipv4") {
      continue;
    }
    auto block = ParseBlock(fields);
    if (!block) {
      report.Skip(reader->line_number(), block.error());
      continue;
    }
    block->cc = table.IdOfCode(fields[2]);
    block->line = static_cast<std::uint32_t>(reader->line_number());
    block->registry = static_cast<std::uint8_t>(registry);
    table.rows.push_back(*block);
  }
  if (auto error = reader->error()) {
    table.rows.resize(rows_before);
    return *error;
  }
  report.lines = reader->line_number();
  report.rows = table.rows.size() - rows_before;
  return report;
}

}  // namespace zorvik
