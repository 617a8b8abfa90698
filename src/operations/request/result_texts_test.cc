/*
 * Pins the exact texts built from hand-made answers, separators included, so any change to the
 * reply format shows up here.
 */
#include "operations/request/result_texts.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

// The middle field is the same in every case and plays no part in the texts.
tanden::CommentaryType Commentary(std::string id, std::string text) { return {std::move(id), "K1", std::move(text)}; }

TEST(ResultTextsTest, ASubmissionAnswerListsTheDeniedItemsAndFKsComments) {
  using S = tanden::ClaimItemStatusType;
  tanden::SubmitClaimResponseFields answer;
  answer.itemResult = {{"1", S::A, "Godkänd"}, {"2", S::D, "Ej ersättningsberättigad"}, {"3", S::D, std::nullopt}};
  // Item 1 has status A and is skipped; item 3 has no comment, so its entry ends in "=," with
  // nothing between.
  EXPECT_EQ(SubmitAnswerText(answer, true), "ERROR: ITEMID2=Ej ersättningsberättigad, ITEMID3=,");
  // Without listing denied items and with no comments nothing is collected, so the answer is
  // "OK:".
  EXPECT_EQ(SubmitAnswerText(answer, false), "OK:");

  answer.commentary = {Commentary("1", "Kontrollera datum"), Commentary("3", "Saknar tand")};
  EXPECT_EQ(SubmitAnswerText(answer, true),
            "ERROR: ITEMID2=Ej ersättningsberättigad, ITEMID3=,\rKommentarer:\r ITEMID1=Kontrollera datum, "
            "ITEMID3=Saknar tand,");
  // Comments alone still make the answer "ERROR:", with the comment section directly after the
  // colon.
  EXPECT_EQ(SubmitAnswerText(answer, false), "ERROR:\rKommentarer:\r ITEMID1=Kontrollera datum, ITEMID3=Saknar tand,");
}

TEST(ResultTextsTest, APreAssessmentAnswerListsItsDeniedItems) {
  using S = tanden::PAClaimItemStatusType;
  tanden::PreAssessmentClaimResponseFields answer;
  answer.itemResult.resize(3);
  answer.itemResult[0].itemId = "1";
  answer.itemResult[0].status = S::O;
  answer.itemResult[1].itemId = "2";
  answer.itemResult[1].status = S::D;
  answer.itemResult[1].reimbursementComment = "Nej";
  answer.itemResult[2].itemId = "3";
  answer.itemResult[2].status = S::A;
  // Only the D item appears, and the O and A items are passed over.
  EXPECT_EQ(DeniedItemsText(answer, true), "ERROR: ITEMID2=Nej,");
  EXPECT_EQ(DeniedItemsText(answer, false), "OK:");
  answer.itemResult[1].status = S::A;
  // Once no item is D the collected text is empty and the answer turns to "OK:".
  EXPECT_EQ(DeniedItemsText(answer, true), "OK:");
}

TEST(ResultTextsTest, AClaimAnswerListsItsFailedReimbursements) {
  tanden::ClaimResponseType answer;
  // An answer with no failed reimbursements gives "OK:".
  EXPECT_EQ(FailedReimbursementText(answer), "OK:");
  answer.failedReimbursement = {{"2", "Dubblett"}, {"4", std::nullopt}};
  EXPECT_EQ(FailedReimbursementText(answer), "ERROR: ITEMID2=Dubblett, ITEMID4=,");
}

TEST(ResultTextsTest, ErrorTextsAndComments) {
  EXPECT_EQ(ErrorTextList({}), "");
  EXPECT_EQ(ErrorTextList({{"1", "Fel A", std::nullopt}}), "Fel A,");
  EXPECT_EQ(ErrorTextList({{"1", "Fel A", std::nullopt}, {"2", "Fel B", "x"}, {"3", "Fel C", std::nullopt}}),
            "Fel A,,Fel B,,Fel C,");

  EXPECT_EQ(ErrorDetailList({}), "");
  // Absent details still write the label "error_details=" with nothing after it, and no comma
  // follows the last error.
  EXPECT_EQ(ErrorDetailList({{"1", "Fel A", std::nullopt}, {"2", "Fel B", "x"}}),
            "error_code=1,error_text=Fel A,error_details=,error_code=2,error_text=Fel B,error_details=x");

  EXPECT_EQ(CommentaryLines({}), "");
  // A single comment is trimmed at both ends as well.
  EXPECT_EQ(CommentaryLines({Commentary("1", " Beslut fattat ")}), "Beslut fattat");
  // One comment a line, no line break after the last.
  EXPECT_EQ(CommentaryLines({Commentary("1", "Beslut fattat"), Commentary("2", "Gäller ett år ")}),
            "Beslut fattat\rGäller ett år");
}

TEST(ResultTextsTest, AValidationIsDeniedWhenOneItemIs) {
  using S = tanden::ValidateClaimItemStatusType;
  tanden::ValidateClaimResponseFields answer;
  EXPECT_FALSE(AnyItemDenied(answer));
  answer.itemResult.resize(2);
  answer.itemResult[0].status = S::S;
  answer.itemResult[1].status = S::R;
  EXPECT_FALSE(AnyItemDenied(answer));
  answer.itemResult[1].status = S::D;
  EXPECT_TRUE(AnyItemDenied(answer));
}

}  // namespace
}  // namespace vardbro
