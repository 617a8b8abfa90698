/*
 * Tests the attachment item writes against a shared database. Each test starts from two unsent
 * files of attachment 1, runs its writes in committed transactions and reads the rows back as
 * pipe-joined text, with null for missing values.
 */
#include "db/writeback/attachment_writes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "db/writeback/testing/write_back_fixture.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;

// Two files of attachment 1, neither sent yet.
class AttachmentWritesTest : public testing::WriteBackSuite {
 protected:
  void SetUp() override {
    WriteBackSuite::SetUp();
    sharedDatabase->Execute(
        "DELETE FROM FK_ATTACHMENTITEMS;"
        "INSERT INTO FK_ATTACHMENTITEMS (ATTLOPNR, LOPNR, FILNAMN) VALUES (1, 1, 'a.jpg'), (1, 2, 'b.jpg')");
  }
  std::vector<std::string> Files() {
    return Rows("SELECT LOPNR, E_STATUS, FELKOD, FELMSG FROM FK_ATTACHMENTITEMS ORDER BY LOPNR");
  }
};

TEST_F(AttachmentWritesTest, ARefusalKeepsFksNumberAndTextAndASendLaterChangesOnlyTheStatus) {
  Committed([&] { MarkAttachmentItemFailed(module_->WriteBack(), 1, 1, 4711, "Filen kan inte läsas; för stor"); });
  // File 2 stays untouched because the WHERE names both ATTLOPNR and LOPNR.
  EXPECT_THAT(Files(), ElementsAre("1|E|4711|Filen kan inte läsas; för stor", "2|null|null|null"));

  Committed([&] { MarkAttachmentItemSent(module_->WriteBack(), 1, 1); });
  // Only E_STATUS changes; the refusal's code and text stay.
  EXPECT_THAT(Files(), ElementsAre("1|S|4711|Filen kan inte läsas; för stor", "2|null|null|null"));
}

TEST_F(AttachmentWritesTest, AFileThatFailedOnItsWayHasNoErrorCodeAndItsTextCutToTheColumn) {
  Committed([&] { MarkAttachmentItemFailed(module_->WriteBack(), 1, 1, 17, "FK:s fel"); });
  // Failed again without a code from FK: the earlier code does not stay beside the new text.
  const std::string longText(1200, 'x');
  Committed([&] { MarkAttachmentItemFailed(module_->WriteBack(), 1, 1, std::nullopt, "å" + longText); });
  // The 999 x's after "å" make 1000 UTF-16 units, the column's length, and FELKOD is now null.
  EXPECT_THAT(Files(), ElementsAre("1|E|null|å" + longText.substr(0, 999), "2|null|null|null"));
}

}  // namespace
}  // namespace vardbro
