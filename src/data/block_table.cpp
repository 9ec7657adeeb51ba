#include "data/block_table.hpp"

#include <algorithm>
#include <iterator>
#include <span>

namespace zorvik {

namespace {

// Appends `from`, each row translated, to `to`. Grown by at least half, so that many small
// parts appended one by one cost linear time.
template <typename Rows, typename Translate>
void AppendTranslated(Rows& to, const Rows& from, Translate translate) {
  const std::size_t needed = to.size() + from.size();
  if (needed > to.capacity()) {
    to.reserve(std::max(needed, to.capacity() + to.capacity() / 2));
  }
  // Copied as they are and then translated where they lie, while they are still in the cache:
  // the table's fresh memory is written once, and by a plain copy. Rows passed through a
  // translating function one by one were put together on the stack and read back in pieces.
  const std::size_t first = to.size();
  to.insert(to.end(), from.begin(), from.end());
  for (auto& row : std::span(to).subspan(first)) {
    translate(row);
  }
}

}  // namespace

std::uint32_t BlockTable::IdOf(std::string_view text, TextIds& ids, std::vector<std::string>& texts,
                               std::uint32_t& recent) {
  const auto found = ids.find(text);
  if (found != ids.end()) {
    recent = found->second;
    return recent;
  }
  recent = static_cast<std::uint32_t>(texts.size());
  texts.emplace_back(text);
  ids.emplace(texts.back(), recent);
  return recent;
}

std::string BlockTable::DateText(std::uint32_t date_id) const {
  if ((date_id & kDateNumber) == 0) {
    return details[date_id];
  }
  std::string date = std::to_string(date_id & ~kDateNumber);
  return std::string(8 - std::min<std::size_t>(date.size(), 8), '0') + date;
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
  const auto translate = [&](auto& block) {
    block.cc = code_ids[block.cc];
    block.line += line_offset;
    block.status = detail_ids[block.status];
    if ((block.date & BlockTable::kDateNumber) == 0) {
      block.date = detail_ids[block.date];
    }
  };
  AppendTranslated(table.rows, part.rows, translate);
  AppendTranslated(table.ipv6_rows, part.ipv6_rows, translate);
  AppendTranslated(table.asn_rows, part.asn_rows, translate);
}

}  // namespace zorvik
