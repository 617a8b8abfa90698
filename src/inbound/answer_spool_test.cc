#include "inbound/answer_spool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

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
  ASSERT_NE(here, there);
  // Text as FK sends it: several lines, an empty one, characters outside Latin-1.
  const std::string first = "<FK.TV.GetMessageResponse>\n\n<a>Åtgärd \xE2\x82\xAC</a>\r\n</FK.TV.GetMessageResponse>";
  const auto file = SetAnswerAside(spool, here, {.orgnr = "5566778899", .clinicId = "123\n456", .text = first});
  SetAnswerAside(spool, there, {.orgnr = "1", .clinicId = "2", .text = "<other/>"});
  SetAnswerAside(spool, here, {.orgnr = "5566778899", .clinicId = "123456", .text = "<second/>"});

  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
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
  EXPECT_THAT(Texts(AnswersSetAside(directory / "none", here, unreadable)), IsEmpty());
}

TEST(AnswerSpoolTest, AFileThatCannotBeReadIsNamedAndLeftAlone) {
  testing::TempDir directory;
  const std::string key = DatabaseKey("x");
  SetAnswerAside(directory.path(), key, {.orgnr = "1", .clinicId = "2", .text = "<kept/>"});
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
  for (const auto& c : cases) testing::WriteFile(directory / c.name, c.content);
  testing::WriteFile(directory / "notes.txt", "not an answer");

  std::vector<std::string> unreadable;
  EXPECT_THAT(Texts(AnswersSetAside(directory.path(), key, unreadable)), ElementsAre("<kept/>"));
  ASSERT_EQ(unreadable.size(), std::size(cases));
  for (size_t i = 0; i < unreadable.size(); ++i) {
    EXPECT_THAT(unreadable[i], HasSubstr(cases[i].name));
    EXPECT_THAT(unreadable[i], HasSubstr(cases[i].why));
    EXPECT_TRUE(std::filesystem::exists(directory / cases[i].name));
  }
}

}  // namespace
}  // namespace vardbro
