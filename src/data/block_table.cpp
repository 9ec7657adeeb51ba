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

// Appends `from`, each row translated, to `to`. Grown by at least half, so that many small
// parts appended one by one cost linear time.
template <typename Row, typename Translate>
void AppendTranslated(std::vector<Row>& to, const std::vector<Row>& from, Translate translate) {
  const std::size_t begin = to.size();
  const std::size_t needed = begin + from.size();
  if (needed > to.capacity()) {
    to.reserve(std::max(needed, to.capacity() + to.capacity() / 2));
  }
  to.resize(needed);
  std::transform(from.begin(), from.end(), to.begin() + static_cast<std::ptrdiff_t>(begin),
                 translate);
}

}  // namespace

std::uint32_t BlockTable::IdOfDetail(std::string_view text) {
  return IdOf(text.substr(0, kMaxDetail), detail_ids, details, last_detail_);
}

std::string BlockTable::DateText(std::uint32_t date_id) const {
  if ((date_id & kDateNumber) == 0) {
    return details[date_id];
  }
  std::string date = std::to_string(date_id & ~kDateNumber);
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
  const auto translate = [&](auto block) {
    block.cc = code_ids[block.cc];
    block.line += line_offset;
    block.status = detail_ids[block.status];
    if ((block.date & BlockTable::kDateNumber) == 0) {
      block.date = detail_ids[block.date];
    }
    return block;
  };
  AppendTranslated(table.rows, part.rows, translate);
  AppendTranslated(table.ipv6_rows, part.ipv6_rows, translate);
  AppendTranslated(table.asn_rows, part.asn_rows, translate);
}

}  // namespace zorvik
