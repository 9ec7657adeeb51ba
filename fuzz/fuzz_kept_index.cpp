// Any bytes as a kept index file: as they are, and with their checksum made to match, so that
// the checks behind it are reached. An index that is read must answer within its arrays.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "checks.hpp"
#include "cli/answer_format.hpp"
#include "lookup/kept_index.hpp"
#include "lookup/partition_pieces.hpp"

namespace {

using zorvik::fuzz::Require;

// Up to eight bytes from any offset, with zeros for what lies past the end: in a file of 10 bytes,
// offset 8 gives two bytes of the file and six zeros, and offset 16 gives 0. Callers may therefore
// ask for at + 8 without a check of their own. The copy by memcpy also allows offsets that are not
// aligned.
std::uint64_t WordAt(std::span<const std::byte> bytes, std::size_t at) {
  std::uint64_t word = 0;
  if (at < bytes.size()) {
    std::memcpy(&word, bytes.data() + at, std::min(sizeof word, bytes.size() - at));
  }
  return word;
}

// Asks the database for addresses and numbers taken from the file's own bytes, which are likelier
// to fall near the values in its arrays than fixed ones. The answers themselves are not known
// here, so the checks are that codes stay in range and that formatting and cutting into pieces get
// through.
void CheckAnswers(const zorvik::AddressDatabase& database, std::span<const std::byte> bytes) {
  std::vector<std::uint32_t> addresses;
  std::vector<zorvik::Ipv6Address> ipv6_addresses;
  // 97 is one more than a multiple of 8, so successive offsets move through every alignment. The
  // cap of 4096 bytes keeps this to 43 addresses however large the file is.
  for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 4096); at += 97) {
    addresses.push_back(static_cast<std::uint32_t>(WordAt(bytes, at)));
    ipv6_addresses.push_back({WordAt(bytes, at), WordAt(bytes, at + 8)});
  }
  // Both ends of the address space are asked whatever the file holds. UINT32_MAX must stay last,
  // because the range of pieces below runs from front() to back() and so runs upwards whatever the
  // first address is.
  addresses.insert(addresses.end(), {0, UINT32_MAX});
  ipv6_addresses.push_back({0, 0});
  ipv6_addresses.push_back(zorvik::kLastIpv6Address);
  // Each answer array has the length of its questions, as answers are matched to them by position.
  std::vector<zorvik::LookupAnswer> answers(addresses.size());
  std::vector<zorvik::LookupAnswer> ipv6_answers(ipv6_addresses.size());
  std::vector<zorvik::LookupAnswer> asn_answers(addresses.size());
  zorvik::AnswerAddresses(database, addresses, answers);
  zorvik::AnswerAddresses(database, ipv6_addresses, ipv6_answers);
  zorvik::AnswerAsNumbers(database, addresses, asn_answers);
  for (const std::uint32_t address : addresses) {
    const zorvik::CodeAnswer answer = zorvik::LookupAddressValue(database, address);
    Require(!answer.found || answer.code < database.codes.size(), "a code answer's code is known");
  }
  // The text is not compared with anything: formatting makes the formatter follow the rows and
  // codes of each answer, in every format.
  for (const zorvik::OutputFormat format :
       {zorvik::OutputFormat::kPlain, zorvik::OutputFormat::kExplain,
        zorvik::OutputFormat::kJson}) {
    const zorvik::AnswerFormatter formatter(database, format);
    std::string out;
    for (const auto* all : {&answers, &ipv6_answers, &asn_answers}) {
      for (const zorvik::LookupAnswer& answer : *all) {
        Require(!answer.row || answer.code < database.codes.size(), "an owner's code is known");
        formatter.Append(out, "input", answer);
      }
    }
  }
  Require(!zorvik::PiecesOf(database.index, addresses.front(), addresses.back()).empty(),
          "a range has pieces");
  Require(!zorvik::PiecesOf(database.ipv6_index, {0, 0}, zorvik::kLastIpv6Address).empty(),
          "the IPv6 space has pieces");
}

// Answers of a database that answers IPv4 addresses plainly: within its arrays, and the code
// index giving the owner's code.
void CheckPlainAnswers(const zorvik::AddressDatabase& database,
                       std::span<const std::uint32_t> addresses) {
  const zorvik::AnswerFormatter formatter(database, zorvik::OutputFormat::kPlain);
  std::string out;
  // One address at a time, as spans of one element, so that the owner's answer and the code
  // index's answer for the same address can be compared.
  for (const std::uint32_t address : addresses) {
    zorvik::LookupAnswer answer;
    zorvik::AnswerAddresses(database, std::span(&address, 1), std::span(&answer, 1));
    Require(!answer.row || answer.code < database.codes.size(), "an owner's code is known");
    formatter.Append(out, "input", answer);
    const zorvik::CodeAnswer code = zorvik::LookupAddressValue(database, address);
    // Both must find an owner or both find none; the codes are compared only when there is one.
    Require(code.found == answer.row.has_value() && (!code.found || code.code == answer.code),
            "the code answer is the owner's");
  }
}

// The same for IPv6 addresses and AS numbers, whose answers come from their owners' codes.
void CheckPlainAnswers(const zorvik::AddressDatabase& database,
                       std::span<const zorvik::Ipv6Address> addresses,
                       std::span<const std::uint32_t> numbers) {
  const zorvik::AnswerFormatter formatter(database, zorvik::OutputFormat::kPlain);
  // One array holds both kinds of answers: the first addresses.size() are for IPv6 and the rest
  // for AS numbers. Both spans below must keep to that split.
  std::vector<zorvik::LookupAnswer> answers(addresses.size() + numbers.size());
  zorvik::AnswerAddresses(database, addresses, std::span(answers).first(addresses.size()));
  zorvik::AnswerAsNumbers(database, numbers, std::span(answers).subspan(addresses.size()));
  std::string out;
  for (const zorvik::LookupAnswer& answer : answers) {
    Require(!answer.row || answer.code < database.codes.size(), "an owner's code is known");
    formatter.Append(out, "input", answer);
  }
}

// The open for a few addresses reads only what their answers need: those answers must stay
// within its arrays, each part it reads within the file, and the code index must give the
// owner's code.
void CheckOpenFor(std::span<const std::byte> bytes, const zorvik::FolderStamps& stamps) {
  std::vector<std::uint32_t> addresses;
  for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 2048); at += 251) {
    addresses.push_back(static_cast<std::uint32_t>(WordAt(bytes, at)));
  }
  // Starts as zeros and gets bytes of the file only through fill, so an answer that rests on a
  // part never asked for would be worked out from zeros. Words of eight bytes give the alignment,
  // and the extra one holds the remainder: 10 bytes take two words, cut back to 10 bytes by
  // first().
  std::vector<std::uint64_t> words(bytes.size() / 8 + 1, 0);
  const std::span<std::byte> buffer = std::as_writable_bytes(std::span(words)).first(bytes.size());
  const zorvik::KeptIndexFill fill = [&](std::size_t offset, std::size_t length) {
    // The length is compared with what is left after the offset, because offset + length could
    // wrap round for a huge length and seem to fit.
    Require(offset <= bytes.size() && length <= bytes.size() - offset, "a fill is within the file");
    std::memcpy(buffer.data() + offset, bytes.data() + offset, length);
    return true;
  };
  std::vector<zorvik::Ipv6Address> ipv6_addresses;
  std::vector<std::uint32_t> as_numbers;
  for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 2048); at += 239) {
    ipv6_addresses.push_back({WordAt(bytes, at), WordAt(bytes, at + 8)});
    as_numbers.push_back(static_cast<std::uint32_t>(WordAt(bytes, at + 4)));
  }
  const zorvik::PlainQueries queries{addresses, ipv6_addresses, as_numbers};
  // A file that is turned away is a valid outcome and ends the check; only an index that is
  // accepted has to answer.
  if (const auto database = zorvik::ReadKeptIndexFor(buffer, nullptr, stamps, queries, fill)) {
    CheckPlainAnswers(*database, addresses);
    CheckPlainAnswers(*database, ipv6_addresses, as_numbers);
  }
}

// The window's open checks the IPv4 arrays whole and reads nothing else: any address's answer
// must stay within them.
void CheckIpv4Open(std::span<const std::byte> bytes, const zorvik::FolderStamps& stamps) {
  const auto database = zorvik::ReadKeptIpv4Index(bytes, nullptr, stamps);
  if (!database) {
    return;
  }
  // The ends of the address space come first, so they are asked however short the file is.
  std::vector<std::uint32_t> addresses{0, UINT32_MAX};
  for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 4096); at += 97) {
    addresses.push_back(static_cast<std::uint32_t>(WordAt(bytes, at)));
  }
  CheckPlainAnswers(*database, addresses);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Aligned as a mapped file is.
  std::vector<std::uint64_t> words(size / 8 + 1);
  std::memcpy(words.data(), data, size);
  // The view is writable because sealing changes the bytes in place later on, and it is cut to
  // size so that the padding of the last word is not taken for part of the file.
  const std::span<std::byte> bytes = std::as_writable_bytes(std::span(words)).first(size);
  // The stamps come from the file itself and are handed back to each reader, so that arbitrary
  // bytes can get further than a comparison with fixed stamps would let them.
  const auto stamps = zorvik::StampsInKeptIndex(bytes);
  if (!stamps) {
    Require(!zorvik::ReadKeptIndex(bytes, nullptr, {}).has_value(), "a short file is not read");
    return 0;
  }
  if (const auto database = zorvik::ReadKeptIndex(bytes, nullptr, *stamps)) {
    CheckAnswers(*database, bytes);
  }
  CheckOpenFor(bytes, *stamps);
  CheckIpv4Open(bytes, *stamps);
  // Sealing must come after the first round of checks, since it overwrites the bytes that round
  // reads. The same three ways of opening then run again on the sealed bytes.
  zorvik::SealKeptIndex(bytes);
  if (const auto database = zorvik::ReadKeptIndex(bytes, nullptr, *stamps)) {
    CheckAnswers(*database, bytes);
  }
  CheckOpenFor(bytes, *stamps);
  CheckIpv4Open(bytes, *stamps);
  return 0;
}
