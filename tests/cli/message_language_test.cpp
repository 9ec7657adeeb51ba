// The commands' messages follow the locale; their answers do not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/program_run.hpp"
#include "temp_files.hpp"
#include "test_folder.hpp"

namespace zorvik {
namespace {

using testing::DataFiles;
using testing::ProgramRun;
using testing::RunLookupProgram;
using testing::TestFolder;
using testing::WriteDataFolder;

// The environment of one run: LANG and LANGUAGE as given, nothing that would override them, and
// the locales made for the suite where the machine may have none.
class LanguageEnvironment {
 public:
  // The constructor first records and clears all five variables, then sets those the run needs, so
  // a variable set on the machine, such as LC_ALL, cannot outrank LANG. A program started while
  // this object lives inherits the result.
  LanguageEnvironment(const std::string& lang, const std::string& locales,
                      const std::string& language = "") {
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "LOCPATH"}) {
      // The value is copied into a string before unsetenv, which may make the pointer from getenv
      // invalid. Having nullopt for an unset variable keeps it apart from one set to the empty
      // string.
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
      unsetenv(name);
    }
    setenv("LANG", lang.c_str(), 1);
    setenv("LOCPATH", locales.c_str(), 1);
    // An empty `language` leaves LANGUAGE unset rather than set to nothing.
    if (!language.empty()) {
      setenv("LANGUAGE", language.c_str(), 1);
    }
  }
  // Puts back what the constructor found: a variable that was set, even to the empty string, gets
  // its value again, and one that was unset is removed.
  ~LanguageEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  // Copying is ruled out because each copy would restore the environment again when it ended,
  // perhaps in the middle of another run.
  LanguageEnvironment(const LanguageEnvironment&) = delete;
  LanguageEnvironment& operator=(const LanguageEnvironment&) = delete;

 private:
  // The names point to the string literals in the constructor's loop, which last as long as the
  // process, so keeping bare pointers is enough.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The locales and the data folder are made once and shared by the tests, which reach them through
// the static pointers. A test that writes to either folder changes it for the tests after it.
class MessageLanguageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = new TestFolder;
    data_ = new TestFolder;
    made_locales_ = true;
    for (const char* locale : {"ja_JP", "en_US"}) {
      // Each locale goes into a folder named exactly as LANG will name it, such as ja_JP.UTF-8,
      // because the C library looks for that name under LOCPATH.
      const std::string command = std::string("localedef -i ") + locale + " -f UTF-8 '" +
                                  locales_->path().string() + "/" + locale +
                                  ".UTF-8' >/dev/null 2>&1";
      const int status = std::system(command.c_str());
      // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first. One
      // failure keeps the flag false whatever the next locale gives.
      made_locales_ = made_locales_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    DataFiles files;
    files.countries = "Japan\tJP\r\nUnited States\tUS\r\n";
    files.apnic = "apnic|JP|ipv4|125.58.192.0|8192|20050101|allocated\n";
    files.arin = "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated\n";
    WriteDataFolder(*data_, files);
  }
  static void TearDownTestSuite() {
    delete locales_;
    delete data_;
  }
  void SetUp() override {
    // Skipping here, before the test body, keeps a machine that lacks the locale sources from
    // reporting failures.
    if (!made_locales_) {
      GTEST_SKIP() << "localedef cannot make the ja_JP.UTF-8 and en_US.UTF-8 locales here";
    }
  }

  static ProgramRun Run(const std::string& lang, const std::string& arguments,
                        const std::string& language = "") {
    // This must stay a named local: it lives until the program has ended and its result is built,
    // and only then is the old environment restored.
    const LanguageEnvironment environment(lang, locales_->path().string(), language);
    return RunLookupProgram(arguments);
  }
  // The quotes keep the path one shell word, and the trailing blank lets callers append further
  // arguments directly.
  static std::string Data() { return "--data '" + data_->path().string() + "' "; }

  static inline TestFolder* locales_ = nullptr;
  static inline TestFolder* data_ = nullptr;
  static inline bool made_locales_ = false;
};

// Both texts are searched for within the output, not compared with the whole of it, so a case may
// stop early. The Japanese load failure ends after "cc.vorn: " and leaves the system's reason
// unchecked.
struct MessageCase {
  const char* name;
  // When true, the arguments are prefixed with the suite's data folder; the other cases run
  // without naming it.
  bool with_data;
  const char* arguments;
  bool on_stdout;  // else standard error
  const char* japanese;
  const char* english;
};

const MessageCase kMessageCases[] = {
    {"load failure", false, "--data /nonexistent 8.8.8.8", false,
     "zorvik-lookup: データを読み込めません: /nonexistent/cc.vorn: ",
     "zorvik-lookup: cannot load the data: /nonexistent/cc.vorn: No such file or directory"},
    {"help", false, "--help", true, "使い方: zorvik-lookup [オプション]... [入力]...",
     "Usage: zorvik-lookup [OPTION]... [INPUT]..."},
    {"unknown option", false, "--bogus", false,
     "zorvik-lookup: '--bogus' は認識できないオプションです\n"
     "詳しくは 'zorvik-lookup --help' を実行してください。",
     "zorvik-lookup: unrecognized option '--bogus'\n"
     "Try 'zorvik-lookup --help' for more information."},
    {"usage error", false, "--json --explain 8.8.8.8", false,
     "--json と --explain は同時に指定できません", "--json and --explain cannot be given together"},
    {"not an address", true, "1.2.3", false,
     "zorvik-lookup: 引数 1: アドレスではありません (4 つの部分に足りません): 1.2.3",
     "zorvik-lookup: argument 1: not an address (fewer than four parts): 1.2.3"},
    {"check report", true, "--check", true, "問題が見つかりました。", "Problems found."},
};

// Each case runs once in Japanese and then in two English environments, whose exit status must
// equal the Japanese one: the language may change the words but not the outcome.
TEST_F(MessageLanguageTest, MessagesFollowTheLocale) {
  for (const MessageCase& test : kMessageCases) {
    SCOPED_TRACE(test.name);
    const std::string arguments = (test.with_data ? Data() : "") + test.arguments;
    const ProgramRun japanese = Run("ja_JP.UTF-8", arguments);
    EXPECT_NE((test.on_stdout ? japanese.out : japanese.err).find(test.japanese), std::string::npos)
        << (test.on_stdout ? japanese.out : japanese.err);
    for (const char* lang : {"C", "en_US.UTF-8"}) {
      SCOPED_TRACE(lang);
      const ProgramRun english = Run(lang, arguments);
      EXPECT_NE((test.on_stdout ? english.out : english.err).find(test.english), std::string::npos)
          << (test.on_stdout ? english.out : english.err);
      EXPECT_EQ(english.status, japanese.status);
    }
  }
}

// gettext reads LANGUAGE in every locale but C and POSIX, C.UTF-8 included, where the messages
// are otherwise English.
TEST_F(MessageLanguageTest, LanguageListCountsBesideTheCLocaleInUtf8Only) {
  // Made here, not for the whole suite: glibc before 2.35 has no source for it.
  const int status = std::system(
      ("localedef -i C -f UTF-8 '" + locales_->path().string() + "/C.UTF-8' >/dev/null 2>&1")
          .c_str());
  // This locale is written into the shared folder, but a failure skips only this test and leaves
  // `made_locales_` as it was.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    GTEST_SKIP() << "localedef cannot make the C.UTF-8 locale here";
  }
  struct Environment {
    const char* lang;
    const char* language;
    bool japanese;
  };
  // The first two rows differ only in LANGUAGE, which shows that the list, not the C.UTF-8 locale,
  // brings the Japanese text. The last two show the same list having no effect.
  const Environment environments[] = {
      {"C.UTF-8", "ja", true},
      {"C.UTF-8", "", false},
      {"C", "ja", false},
      {"POSIX", "ja", false},
  };
  for (const MessageCase& test : kMessageCases) {
    SCOPED_TRACE(test.name);
    const std::string arguments = (test.with_data ? Data() : "") + test.arguments;
    for (const Environment& environment : environments) {
      SCOPED_TRACE(std::string(environment.lang) + " LANGUAGE=" + environment.language);
      const ProgramRun run = Run(environment.lang, arguments, environment.language);
      EXPECT_NE((test.on_stdout ? run.out : run.err)
                    .find(environment.japanese ? test.japanese : test.english),
                std::string::npos)
          << (test.on_stdout ? run.out : run.err);
    }
  }
}

// Only standard output is compared, since messages on standard error may differ by language.
TEST_F(MessageLanguageTest, AnswersAreTheSameInEveryLocale) {
  for (const char* options : {"", "--json ", "--explain "}) {
    SCOPED_TRACE(options);
    const std::string arguments = Data() + options + "8.8.8.8 125.58.193.3 10.0.0.1 1.2.3 AS1";
    const ProgramRun c_locale = Run("C", arguments);
    // Without this, two runs that both printed nothing would compare as equal.
    ASSERT_FALSE(c_locale.out.empty());
    EXPECT_EQ(Run("ja_JP.UTF-8", arguments).out, c_locale.out);
  }
}

#ifdef ZORVIK_UPDATE_EXE
TEST_F(MessageLanguageTest, UpdateFailuresFollowTheLocale) {
  struct Case {
    const char* arguments;
    const char* japanese;
    const char* english;
  };
  const Case cases[] = {
      {"--data /nonexistent", "zorvik-update: データフォルダー /nonexistent がありません",
       "zorvik-update: the data folder /nonexistent does not exist"},
      {"--timeout 0", "--timeout には 1 から 86400 の秒数を指定してください ('0' は使えません)",
       "--timeout takes a number of seconds from 1 to 86400, not '0'"},
      {"--help", "使い方: zorvik-update [オプション]...", "Usage: zorvik-update [OPTION]..."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.arguments);
    // Each call gets its own scratch folder and environment, and both last until the output has
    // been read. The two streams go to one file, so a case need not say which one carries its
    // text, and the exit status is not checked.
    const auto run = [&](const char* lang) {
      const LanguageEnvironment environment(lang, locales_->path().string());
      const TestFolder scratch;
      const std::string output = (scratch.path() / "output").string();
      const std::string command = std::string("'") + ZORVIK_UPDATE_EXE + "' " + test.arguments +
                                  " >'" + output + "' 2>&1 </dev/null";
      std::system(command.c_str());
      return testing::ReadFile(output);
    };
    EXPECT_NE(run("ja_JP.UTF-8").find(test.japanese), std::string::npos) << test.japanese;
    EXPECT_NE(run("C").find(test.english), std::string::npos) << test.english;
  }
}
#endif

}  // namespace
}  // namespace zorvik
