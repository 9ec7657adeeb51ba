// The line loader takes a shortcut for the usual shape of record and reads every other line
// field by field. Whatever the line, both must give the same rows, ids and report.
#include "data/registry_line.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/data_folder.hpp"

namespace zorvik {
namespace {

struct Loaded {
  BlockTable table;
  FileReport report;
};

Loaded LoadLines(std::size_t registry, const std::vector<std::string>& lines, bool by_fields) {
  Loaded loaded;
  RegistryLineLoader loader(registry, loaded.table, loaded.report);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (by_fields) {
      loader.AddByFields(lines[i], i + 1);
    } else {
      loader.Add(lines[i], i + 1);
    }
  }
  return loaded;
}

std::string Describe(const BlockTable& table, const AddressBlock& row) {
  return std::to_string(row.line) + ": " + std::string(table.CodeOf(row)) + " " +
         std::to_string(row.start) + " " + std::to_string(row.value) + " " + table.DateOf(row) +
         " [" + std::string(table.StatusOf(row)) + "] " + std::to_string(row.registry) + " " +
         std::to_string(row.cc) + "/" + std::to_string(row.date) + "/" + std::to_string(row.status);
}

void ExpectSameLoad(std::size_t registry, const std::vector<std::string>& lines) {
  const Loaded fast = LoadLines(registry, lines, false);
  const Loaded general = LoadLines(registry, lines, true);
  ASSERT_EQ(fast.table.rows.size(), general.table.rows.size());
  for (std::size_t i = 0; i < fast.table.rows.size(); ++i) {
    ASSERT_EQ(Describe(fast.table, fast.table.rows[i]),
              Describe(general.table, general.table.rows[i]))
        << lines[fast.table.rows[i].line - 1];
  }
  EXPECT_EQ(fast.table.codes, general.table.codes);
  EXPECT_EQ(fast.table.details, general.table.details);
  EXPECT_EQ(fast.report.rows, general.report.rows);
  EXPECT_EQ(fast.report.skipped_count, general.report.skipped_count);
  ASSERT_EQ(fast.report.skipped.size(), general.report.skipped.size());
  for (std::size_t i = 0; i < fast.report.skipped.size(); ++i) {
    EXPECT_EQ(fast.report.skipped[i].line, general.report.skipped[i].line);
    EXPECT_EQ(fast.report.skipped[i].reason, general.report.skipped[i].reason)
        << lines[fast.report.skipped[i].line - 1];
  }
}

// Lines of every kind, as `W` stands for the registry's word; each is also preceded by the
// usual record so that the statuses and codes already seen are in play.
const std::vector<std::string> kTrickyLines = {
    // The usual shape and small changes to it.
    "W|JP|ipv4|1.2.3.0|256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|256|20100101|assigned",
    "W|JP|ipv4|1.2.3.0|256|20100101|allocated|e-stats|extra|fields",
    "W|JP|ipv4|1.2.3.0|256|20100101",
    "W|JP|ipv4|1.2.3.0|256|20100101|",
    "W|JP|ipv4|1.2.3.0|256|20100101||",
    "W|JP|ipv4|1.2.3.0|256",
    "W|JP|ipv4|1.2.3.0|256|",
    "W|JP|ipv4|1.2.3.0|256||allocated",
    "W|JP|ipv4|1.2.3.0",
    "W|JP|ipv4|1.2.3.0|",
    "W|JP|ipv4|",
    "W|JP|ipv4",
    "W|JP|ipv",
    "W|JP",
    "W|",
    "W",
    "",
    "#",
    "2|W|20260213|76115|19830101|20260213|+0000",
    "W|*|ipv4|*|76115|summary",
    "W|*|asn|*|3|summary",
    "W|*|ipv4",
    // Other words and record types.
    "Wx|JP|ipv4|1.2.3.0|256|20100101|allocated",
    "xW|JP|ipv4|1.2.3.0|256|20100101|allocated",
    "W |JP|ipv4|1.2.3.0|256|20100101|allocated",
    "W|JP|ipv6|2001:200::|35|19990813|allocated",
    "W|JP|asn|173|1|20020801|allocated",
    "W|JP|ipv4x|1.2.3.0|256|20100101|allocated",
    "W|JP|IPV4|1.2.3.0|256|20100101|allocated",
    "W|JP|ipv4 |1.2.3.0|256|20100101|allocated",
    // Codes.
    "W||ipv4|1.2.3.0|256|20100101|allocated",
    "W|J|ipv4|1.2.3.0|256|20100101|allocated",
    "W|jp|ipv4|1.2.3.0|256|20100101|allocated",
    "W|JPN|ipv4|1.2.3.0|256|20100101|allocated",
    "W|*X|ipv4|1.2.3.0|256|20100101|allocated",
    "W|日本|ipv4|1.2.3.0|256|20100101|allocated",
    "W|ZZ|ipv4|1.2.3.0|256|20100101|allocated",
    // Starts.
    "W|JP|ipv4|0.0.0.0|1|20100101|allocated",
    "W|JP|ipv4|255.255.255.255|1|20100101|allocated",
    "W|JP|ipv4|255.255.255.255|2|20100101|allocated",
    "W|JP|ipv4|255.255.255.0|256|20100101|allocated",
    "W|JP|ipv4|255.255.255.0|257|20100101|allocated",
    "W|JP|ipv4|128.0.0.0|2147483647|20100101|allocated",
    "W|JP|ipv4|128.0.0.1|2147483647|20100101|allocated",
    "W|JP|ipv4|001.002.003.000|256|20100101|allocated",
    "W|JP|ipv4|1.2.3.4.5|256|20100101|allocated",
    "W|JP|ipv4|1.2.3|256|20100101|allocated",
    "W|JP|ipv4|1..3.0|256|20100101|allocated",
    "W|JP|ipv4|256.0.0.0|256|20100101|allocated",
    "W|JP|ipv4|1.2.3.256|256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0000|256|20100101|allocated",
    "W|JP|ipv4|1234.5.6.7|256|20100101|allocated",
    "W|JP|ipv4|5.6.7.1234|256|20100101|allocated",
    "W|JP|ipv4|1.2345.6.7|256|20100101|allocated",
    "W|JP|ipv4|0255.1.1.1|256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0.|256|20100101|allocated",
    "W|JP|ipv4|.1.2.3.0|256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0...|256|20100101|allocated",
    "W|JP|ipv4|100.200.250.255|256|20100101|allocated",
    "W|JP|ipv4|100.200.250.1000|256|20100101|allocated",
    "W|JP|ipv4|1.2.3.4/24|256|20100101|allocated",
    "W|JP|ipv4| 1.2.3.0|256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0 |256|20100101|allocated",
    "W|JP|ipv4|+1.2.3.0|256|20100101|allocated",
    "W|JP|ipv4|1e2.2.3.0|256|20100101|allocated",
    "W|JP|ipv4|１.２.３.０|256|20100101|allocated",
    "W|JP|ipv4||256|20100101|allocated",
    "W|JP|ipv4|*|256|20100101|allocated",
    // Values.
    "W|JP|ipv4|1.2.3.0|0|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|00000256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|000000256|20100101|allocated",
    "W|JP|ipv4|0.0.0.0|12345678|20100101|allocated",
    "W|JP|ipv4|0.0.0.0|123456789|20100101|allocated",
    "W|JP|ipv4|0.0.0.0|1234567890|20100101|allocated",
    "W|JP|ipv4|0.0.0.0|2147483647|20100101|allocated",
    "W|JP|ipv4|0.0.0.0|2147483648|20100101|allocated",
    "W|JP|ipv4|0.0.0.0|4294967296|20100101|allocated",
    "W|JP|ipv4|0.0.0.0|99999999999|20100101|allocated",
    "W|JP|ipv4|0.0.0.0|0000000000001|20100101|allocated",
    "W|JP|ipv4|1.2.3.0||20100101|allocated",
    "W|JP|ipv4|1.2.3.0|25x|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|x25|20100101|allocated",
    "W|JP|ipv4|1.2.3.0| 256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|+256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|2:6|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|2/6|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|２５６|20100101|allocated",
    // Dates.
    "W|JP|ipv4|1.2.3.0|256|00000000|allocated",
    "W|JP|ipv4|1.2.3.0|256|99999999|allocated",
    "W|JP|ipv4|1.2.3.0|256|2010010|allocated",
    "W|JP|ipv4|1.2.3.0|256|201001011|allocated",
    "W|JP|ipv4|1.2.3.0|256|2010010a|allocated",
    "W|JP|ipv4|1.2.3.0|256|2010-01-01|allocated",
    "W|JP|ipv4|1.2.3.0|256|2010:101|allocated",
    "W|JP|ipv4|1.2.3.0|256|2010/101|allocated",
    "W|JP|ipv4|1.2.3.0|256|２０１００１０１|allocated",
    "W|JP|ipv4|1.2.3.0|256| 20100101|allocated",
    "W|JP|ipv4|1.2.3.0|256|20100101 |allocated",
    // Statuses around the lengths that are compared as words, and longer ones.
    "W|JP|ipv4|1.2.3.0|256|20100101|a",
    "W|JP|ipv4|1.2.3.0|256|20100101|reserve",
    "W|JP|ipv4|1.2.3.0|256|20100101|reserved",
    "W|JP|ipv4|1.2.3.0|256|20100101|available",
    "W|JP|ipv4|1.2.3.0|256|20100101|allocatedallocat",
    "W|JP|ipv4|1.2.3.0|256|20100101|allocatedallocate",
    "W|JP|ipv4|1.2.3.0|256|20100101|allocatedallocatedallocatedallocatedallocatedallocated"
    "allocatedallocated",
    "W|JP|ipv4|1.2.3.0|256|20100101|allocated ",
    "W|JP|ipv4|1.2.3.0|256|20100101| allocated",
    "W|JP|ipv4|1.2.3.0|256|20100101|ALLOCATED",
    "W|JP|ipv4|1.2.3.0|256|20100101|zugewiesen-ä",
    "W|JP|ipv4|1.2.3.0|256|20100101|割り当て済み",
    "W|JP|ipv4|1.2.3.0|256|20100101|割り当て済み済",
    // Long lines: the separators are looked for in the first bytes after field 3.
    "W|JP|ipv4|1.2.3.0|256|20100101|allocated|" + std::string(80, 'x'),
    "W|JP|ipv4|1.2.3.0|256|20100101|" + std::string(40, 'y') + "|z",
    "W|JP|ipv4|1.2.3.0|" + std::string(60, '0') + "256|20100101|allocated",
    "W|JP|ipv4|1.2.3.0|256|20100101|allocated" + std::string(20, '|'),
    "W|JP|ipv4|255.255.255.255|2147483647|20100101|allocated",
    "W|JP|ipv4|255.255.255.255|2147483647|20100101|allocatedallocate",
    "W|JP|ipv4|0.0.0.0|1|20100101",
    "W|JP|ipv4|0.0.0.0|1|2010010",
    "W|JP|ipv4|0.0.0.0|1|201001",
};

std::string WithWord(std::string line, std::string_view word) {
  for (std::size_t at = line.find('W'); at != std::string::npos; at = line.find('W', at)) {
    line.replace(at, 1, word);
    at += word.size();
  }
  return line;
}

TEST(RegistryLine, TrickyLinesLoadAsTheyDoFieldByField) {
  for (std::size_t registry = 0; registry < kRegistryFiles.size(); ++registry) {
    const std::string_view word = kRegistryFiles[registry].word;
    std::vector<std::string> all;
    for (const std::string& line : kTrickyLines) {
      SCOPED_TRACE(WithWord(line, word));
      const std::vector<std::string> pair = {WithWord(kTrickyLines.front(), word),
                                             WithWord(line, word)};
      ExpectSameLoad(registry, pair);
      ExpectSameLoad(registry, {WithWord(line, word)});
      all.push_back(WithWord(line, word));
    }
    ExpectSameLoad(registry, all);
    ExpectSameLoad(registry, std::vector<std::string>(all.rbegin(), all.rend()));
  }
}

// Records put together from pieces that are often valid and often nearly so, the field that
// is read as an address above all.
TEST(RegistryLine, RandomRecordsLoadAsTheyDoFieldByField) {
  std::mt19937 random(11);
  const auto pick = [&](std::string_view alphabet, std::size_t longest) {
    std::string text(random() % (longest + 1), ' ');
    for (char& c : text) {
      c = alphabet[random() % alphabet.size()];
    }
    return text;
  };
  const auto digits = [&](std::size_t count) {
    std::string text(count, '0');
    for (char& c : text) {
      c = static_cast<char>('0' + random() % 10);
    }
    return text;
  };
  const auto octet = [&] { return std::to_string(random() % 300); };
  const std::vector<std::string> statuses = {"allocated", "assigned",  "",
                                             "reserved",  "available", "allocatedallocated"};
  for (std::size_t registry = 0; registry < kRegistryFiles.size(); ++registry) {
    const std::string word(kRegistryFiles[registry].word);
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
      const std::string start = random() % 3 == 0 ? pick("0123456789.....", 17)
                                : random() % 2 == 0
                                    ? pick("0123456789..x +", 16)
                                    : octet() + "." + octet() + "." + octet() + "." + octet();
      const std::string value =
          random() % 4 == 0 ? pick("0123456789x", 12) : std::to_string(1 + random() % 70000);
      const std::string date = random() % 4 == 0 ? pick("0123456789", 10) : digits(8);
      std::string line = word + "|" + (random() % 8 == 0 ? pick("ABjp*", 3) : "US") + "|ipv4|" +
                         start + "|" + value;
      if (random() % 16 != 0) {
        line += "|" + date;
        if (random() % 16 != 0) {
          line += "|" + statuses[random() % statuses.size()];
        }
      }
      lines.push_back(line);
    }
    ExpectSameLoad(registry, lines);
  }
}

}  // namespace
}  // namespace zorvik
