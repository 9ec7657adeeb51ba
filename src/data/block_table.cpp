#include "data/block_table.hpp"

#include <algorithm>

namespace zorvik {

std::uint32_t BlockTable::IdOfDetail(std::string_view text) {
  std::string key(text.substr(0, kMaxDetail));
  const auto [entry, inserted] =
      detail_ids.try_emplace(key, static_cast<std::uint32_t>(details.size()));
  if (inserted) {
    details.push_back(std::move(key));
  }
  return entry->second;
}

std::string BlockTable::DateOf(const AddressBlock& block) const {
  if ((block.date & kDateNumber) == 0) {
    return details[block.date];
  }
  std::string date = std::to_string(block.date & ~kDateNumber);
  return std::string(8 - std::min<std::size_t>(date.size(), 8), '0') + date;
}

CodeId BlockTable::IdOfCode(std::string_view code) {
  std::string key(code);
  const auto [entry, inserted] = code_ids.try_emplace(key, static_cast<CodeId>(codes.size()));
  if (inserted) {
    codes.push_back(std::move(key));
  }
  return entry->second;
}

void AppendBlocks(BlockTable& table, const BlockTable& part, std::uint32_t line_offset) {
  std::vector<CodeId> code_ids;
  code_ids.reserve(part.codes.size());
  for (const std::string& code : part.codes) {
    code_ids.push_back(table.IdOfCode(code));
  }
  std::vector<std::uint32_t> detail_ids;
  detail_ids.reserve(part.details.size());
  for (const std::string& detail : part.details) {
    detail_ids.push_back(table.IdOfDetail(detail));
  }
  // Grown by at least half, so that many small parts appended one by one cost linear time.
  const std::size_t needed = table.rows.size() + part.rows.size();
  if (needed > table.rows.capacity()) {
    table.rows.reserve(std::max(needed, table.rows.capacity() + table.rows.capacity() / 2));
  }
  for (AddressBlock block : part.rows) {
    block.cc = code_ids[block.cc];
    block.line += line_offset;
    block.status = detail_ids[block.status];
    if ((block.date & BlockTable::kDateNumber) == 0) {
      block.date = detail_ids[block.date];
    }
    table.rows.push_back(block);
  }
}

}  // namespace zorvik
