#include "data/block_table.hpp"

#include <algorithm>

namespace zorvik {

namespace {

std::size_t RecentSlotOf(std::string_view text, std::size_t slots) {
  if (text.empty()) {
    return 0;
  }
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  return (text.size() * 29 + byte(0) * 7 + byte(text.size() / 2) * 3 + byte(text.size() - 1)) %
         slots;
}

// The id of `text` in `ids`, given the next id to `texts` when it is new. The slot of `recent`
// that the text falls in is tried first; it holds the id found last there, and is checked
// against that id's text.
template <std::size_t kSlots>
std::uint32_t IdOf(std::string_view text, TextIds& ids, std::vector<std::string>& texts,
                   std::array<std::uint32_t, kSlots>& recent) {
  std::uint32_t& slot = recent[RecentSlotOf(text, kSlots)];
  if (slot < texts.size()) {
    const std::string& known = texts[slot];
    if (known.size() == text.size() && std::equal(text.begin(), text.end(), known.begin())) {
      return slot;
    }
  }
  const auto found = ids.find(text);
  if (found != ids.end()) {
    slot = found->second;
    return slot;
  }
  slot = static_cast<std::uint32_t>(texts.size());
  texts.emplace_back(text);
  ids.emplace(texts.back(), slot);
  return slot;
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
  return IdOf(text.substr(0, kMaxDetail), detail_ids, details, recent_details_);
}

std::string BlockTable::DateText(std::uint32_t date_id) const {
  if ((date_id & kDateNumber) == 0) {
    return details[date_id];
  }
  std::string date = std::to_string(date_id & ~kDateNumber);
  return std::string(8 - std::min<std::size_t>(date.size(), 8), '0') + date;
}

CodeId BlockTable::IdOfCode(std::string_view code) {
  return IdOf(code, code_ids, codes, recent_codes_);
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
