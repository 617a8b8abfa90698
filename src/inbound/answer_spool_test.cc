/*
 * Tests the answer spool as its callers use it. Answers written with SetAnswerAside come back
 * whole, oldest first and only for their own database key. Files with a malformed header, or that
 * fail the owner, type, link or size checks, are reported with their reason and left in place. A
 * spool folder that is a symbolic link, or that belongs to someone else, is neither read nor
 * written. The cases that need another owner run only as root.
 */
#include "inbound/answer_spool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/temp_dir.h"
#include "util/own_files.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Reduces answers to their texts so that their order and filtering can be compared with
// ElementsAre.
std::vector<std::string> Texts(const std::vector<SetAsideAnswer>& answers) {
  std::vector<std::string> texts;
  for (const SetAsideAnswer& answer : answers) texts.push_back(answer.delivery.text);
  return texts;
}

TEST(AnswerSpoolTest, AnswersComeBackWholeInTheirOrderForTheirDatabaseOnly) {
  testing::TempDir directory;
  const auto spool = directory / "spool";
  const std::string here = DatabaseKey("Driver=PostgreSQL Unicode;Database=a;");
  const std::string there = DatabaseKey("Driver=PostgreSQL Unicode;Database=b;");
  // The two connection strings differ only in the database, so distinct keys are what lets the
  // test check the filtering by database.
  ASSERT_NE(here, there);
  // Text as FK sends it: several lines, an empty one, characters outside Latin-1.
  const std::string first = "<FK.TV.GetMessageResponse>\n\n<a>Åtgärd \xE2\x82\xAC</a>\r\n</FK.TV.GetMessageResponse>";
  // The clinic-id holds a newline. A header value must stay on one line, so it comes back as "123
  // 456" (checked below).
  const auto file = SetAnswerAside(spool, here, {.orgnr = "5566778899", .clinicId = "123\n456", .text = first});
  // An answer for the other database, written between the two for `here`. It must not appear in
  // `here`'s list.
  SetAnswerAside(spool, there, {.orgnr = "1", .clinicId = "2", .text = "<other/>"});
  SetAnswerAside(spool, here, {.orgnr = "5566778899", .clinicId = "123456", .text = "<second/>"});

  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // Masking with 0777 drops the file-type bits and leaves only the permission bits.
  EXPECT_EQ(status.st_mode & 0777, 0600u) << "answers hold personal numbers";
  ASSERT_EQ(::stat(spool.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  std::vector<std::string> unreadable;
  const std::vector<SetAsideAnswer> answers = AnswersSetAside(spool, here, unreadable);
  EXPECT_THAT(Texts(answers), ElementsAre(first, "<second/>"));
  EXPECT_EQ(answers[0].delivery.orgnr, "5566778899");
  EXPECT_EQ(answers[0].delivery.clinicId, "123 456") << "a header value stays on its line";
  EXPECT_THAT(unreadable, IsEmpty());

  RemoveSetAsideAnswer(answers[0]);
  EXPECT_THAT(Texts(AnswersSetAside(spool, here, unreadable)), ElementsAre("<second/>"));
  // A spool directory that does not exist yields an empty list, not an exception.
  EXPECT_THAT(Texts(AnswersSetAside(directory / "none", here, unreadable)), IsEmpty());
}

TEST(AnswerSpoolTest, AFileThatCannotBeReadIsNamedAndLeftAlone) {
  testing::TempDir directory;
  const std::string key = DatabaseKey("x");
  // A valid answer written by the spool itself, which must survive next to the broken files.
  SetAnswerAside(directory.Path(), key, {.orgnr = "1", .clinicId = "2", .text = "<kept/>"});
  const struct {
    const char* name;
    const char* content;
    const char* why;
  } cases[] = {
      {"0.answer", "something else\n\n<a/>", "does not begin with"},
      {"1.answer", "Vardbro answer set aside 1\ndatabase ", "ends inside its header"},
      {"2.answer", "Vardbro answer set aside 1\norganisation 1\n\n<a/>", "names no database"},
      {"3.answer", "Vardbro answer set aside 1\ndatabase x\ncolour red\n\n<a/>", "unknown line \"colour red\""},
  };
  // The files are written in case order. The loop below expects their reports in that same order.
  for (const auto& c : cases) testing::WriteFile(directory / c.name, c.content);
  // Has no ".answer" name, so it is neither applied nor reported: the count below equals the four
  // cases only.
  testing::WriteFile(directory / "notes.txt", "not an answer");

  std::vector<std::string> unreadable;
  EXPECT_THAT(Texts(AnswersSetAside(directory.Path(), key, unreadable)), ElementsAre("<kept/>"));
  ASSERT_EQ(unreadable.size(), std::size(cases));
  for (size_t i = 0; i < unreadable.size(); ++i) {
    EXPECT_THAT(unreadable[i], HasSubstr(cases[i].name));
    EXPECT_THAT(unreadable[i], HasSubstr(cases[i].why));
    // A file that cannot be read is reported but never deleted.
    EXPECT_TRUE(std::filesystem::exists(directory / cases[i].name));
  }
}

// Whoever else could put a file in the folder could have us write their
// "answer" into the practice database: a file is applied only when it is a
// plain file of ours that nobody else may change, of an answer's size. One
// that fails stays where it is, for an operator to look at.
TEST(AnswerSpoolTest, AFileThatFailsACheckIsNotAppliedAndSaysWhy) {
  // Only root can give a file another owner, so the case that needs it is skipped otherwise.
  const bool root = ::geteuid() == 0;
  testing::TempDir directory;
  const auto spool = directory / "spool";
  const std::string key = DatabaseKey("x");
  // The planted files copy a valid answer, so each rejection comes from the check under test and
  // not from its content.
  const auto good = SetAnswerAside(spool, key, {.orgnr = "1", .clinicId = "2", .text = "<good/>"});
  const std::string content = testing::ReadFile(good);
  const auto outside = directory / "outside.answer";
  // Lies outside the spool and is the target of the symbolic-link and hard-link cases.
  testing::WriteFile(outside, content);
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
    std::string why;
    bool needsRoot;
  } cases[] = {
      {"a.answer", [&](const auto& file) { std::filesystem::create_symlink(outside, file); }, "it is a symbolic link",
       false},
      {"b.answer",
       [&](const auto& file) {
         // Mode 0620 gives the group write access.
         testing::WriteFile(file, content);
         ::chmod(file.c_str(), 0620);
       },
       "others may write to it (mode 0620)", false},
      {"c.answer",
       [&](const auto& file) {
         // The file is longer than the limit by content.size() bytes, so the expected message
         // names that exact total.
         testing::WriteFile(file, content + std::string(16 * 1024 * 1024, ' '));
         ::chmod(file.c_str(), 0600);
       },
       "it is " + std::to_string(content.size() + 16 * 1024 * 1024) +
           " bytes, more than the 16777216 an answer may have",
       false},
      {"d.answer", [&](const auto& file) { std::filesystem::create_hard_link(outside, file); },
       "it has other names (hard links)", false},
      {"e.answer",
       [&](const auto& file) {
         testing::WriteFile(file, content);
         // 65534 is a user id that root is not, so the spool no longer owns the file.
         ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
       },
       "it belongs to user id 65534", true},
      {"f.answer", [&](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is not a regular file",
       false},
  };
  // Counts only the cases actually planted, so the expected number of reports holds without root
  // too.
  size_t planted = 0;
  for (const auto& c : cases) {
    if (c.needsRoot && !root) continue;
    c.plant(spool / c.name);
    ++planted;
  }

  std::vector<std::string> unreadable;
  EXPECT_THAT(Texts(AnswersSetAside(spool, key, unreadable)), ElementsAre("<good/>"));
  ASSERT_EQ(unreadable.size(), planted);
  size_t i = 0;
  for (const auto& c : cases) {
    if (c.needsRoot && !root) continue;
    SCOPED_TRACE(c.name);
    // The report is exactly the path, ": " and the reason.
    EXPECT_EQ(unreadable[i++], (spool / c.name).string() + ": " + c.why);
    // symlink_status looks at the entry itself, so this also confirms that the link itself is left
    // in place.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(spool / c.name)));
  }
  // The link targets are untouched.
  EXPECT_EQ(testing::ReadFile(outside), content);
}

// A folder that is not ours is not read at all, and says so.
TEST(AnswerSpoolTest, AFolderThatIsNotOursIsNotRead) {
  testing::TempDir directory;
  const std::string key = DatabaseKey("x");
  const auto real = directory / "real";
  SetAnswerAside(real, key, {.orgnr = "1", .clinicId = "2", .text = "<a/>"});
  const auto link = directory / "link";
  // The link points to a real spool that does hold an answer.
  std::filesystem::create_directory_symlink(real, link);

  std::vector<std::string> unreadable;
  // Nothing is read through the link, even though its target holds an answer.
  EXPECT_THAT(Texts(AnswersSetAside(link, key, unreadable)), IsEmpty());
  EXPECT_THAT(unreadable, ElementsAre("the folder " + link.string() + " is not used: it is a symbolic link"));
  // Writing through the link is refused as well.
  EXPECT_THROW(SetAnswerAside(link, key, {.orgnr = "1", .clinicId = "2", .text = "<b/>"}), UnsafePath);

  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
  unreadable.clear();
  EXPECT_THAT(Texts(AnswersSetAside(real, key, unreadable)), IsEmpty());
  EXPECT_THAT(unreadable, ElementsAre("the folder " + real.string() + " is not used: it belongs to user id 65534"));
}

}  // namespace
}  // namespace vardbro
