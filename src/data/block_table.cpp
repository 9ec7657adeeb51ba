#include "data/block_table.hpp"

#include <algorithm>

namespace zorvik {

namespace {

// The id of `text` in `ids`, given the next id to `texts` when it is new. Neighbouring lines
// mostly repeat their code and status, so the id found last, `last`, is tried first.
std::uint32_t IdOf(std::string_view text, TextIds& ids, std::vector<std::string>& texts,
                   std::uint32_t& last) {
  if (last < texts.size() && texts[last] == text) {
    return last;
  }
  const auto found = ids.find(text);
  if (found != ids.end()) {
    last = found->second;
    return last;
  }
  last = static_cast<std::uint32_t>(texts.size());
  texts.emplace_back(text);
  ids.emplace(texts.back(), last);
  return last;
}

}  // namespace

std::uint32_t BlockTable::IdOfDetail(std::string_view text) {
  return IdOf(text.substr(0, kMaxDetail), detail_ids, details, last_detail_);
}

std::string BlockTable::DateOf(const AddressBlock& block) const {
  if ((block.date & kDateNumber) == 0) {
    return details[block.date];
  }
  std::string date = std::to_string(block.date & ~kDateNumber);
  return std::string(8 - std::min<std::size_t>(date.size(), 8), '0') + date;
}

CodeId BlockTable::IdOfCode(std::string_view code) {
  return IdOf(code, code_ids, codes, last_code_);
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
  const std::size_t begin = table.rows.size();
  const std::size_t needed = begin + part.rows.size();
  if (needed > table.rows.capacity()) {
    table.rows.reserve(std::max(needed, table.rows.capacity() + table.rows.capacity() / 2));
  }
  table.rows.resize(needed);
  std::transform(part.rows.begin(), part.rows.end(), table.rows.begin() + begin,
                 [&](AddressBlock block) {
                   block.cc = code_ids[block.cc];
                   block.line += line_offset;
                   block.status = detail_ids[block.status];
                   if ((block.date & BlockTable::kDateNumber) == 0) {
                     block.date = detail_ids[block.date];
                   }
                   return block;
                 });
}

}  // namespace zorvik
