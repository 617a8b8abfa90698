/*
 * Tests ApplyAnswerRules by building each request from a sample with only its required fields,
 * setting the fields under test, writing it as text in the test namespace and applying the rule of
 * the named operation. The tests then read back the answer element, or inspect the queued
 * GetMessage answer. Each test gets a fresh fixture, so its number counter starts at 500000001 and
 * every age is taken on 2025-03-01.
 */
#include "fksim/answer_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fksim/request_error.h"
#include "tanden/model/message_reader.h"
#include "tanden/model/message_writer.h"
#include "tanden/testing/sample_filler.h"

namespace vardbro::fksim {
namespace {

using namespace vardbro::tanden;
using tanden::testing::SampleFiller;
using tanden::testing::SampleMessage;

const std::string kNamespace = "http://fk.example/SHS/xsd/tanden";

class AnswerRulesTest : public ::testing::Test {
 protected:
  template <class Request>
  RuleOutcome Apply(std::string_view operation, const Request& request) {
    // Operations are matched by their internal name (underscores, as in "FK_TV_SubmitClaim_v4"),
    // not the dotted external name. An unknown name throws logic_error, so a mistyped operation
    // fails the test instead of passing silently.
    for (const TandenOperation& candidate : kTandenOperations) {
      if (candidate.name == operation)
        return ApplyAnswerRules(candidate, WriteMessageText(request, kNamespace), context_);
    }
    throw std::logic_error("no such operation");
  }

  // Builds one treatment line of the given version's type from a required-only sample and
  // overrides only the item id, the treatment code and the price under test.
  template <class Treatment>
  static Treatment Line(const std::string& item, const std::string& code, const std::string& price) {
    auto line = SampleMessage<Treatment>(SampleFiller::Extent::RequiredOnly);
    line.itemId = item;
    line.treatment = code;
    line.price = Decimal(price);
    return line;
  }

  // Shared by pointer through the context, so each new claim, decision or contract number the
  // rules hand out moves this counter on.
  std::atomic<std::int64_t> numbers_{500000001};
  RuleContext context_{kNamespace, Date{2025, 3, 1}, &numbers_};
};

// Worked numbers: the lines cost 10000, 6000.50 (code 999, denied) and 25.25. The claim amount
// counts only the accepted lines, 10000 + 25.25 = 10025.25. The flag looks at every price,
// 16025.75, which is at least 15000. One denied line makes the whole claim D.
TEST_F(AnswerRulesTest, AValidationDeniesTreatment999AndSumsTheAcceptedLines) {
  auto request = SampleMessage<ValidateClaimRequestV3>(SampleFiller::Extent::RequiredOnly);
  request.requestId = "r-1";
  request.treatment = {Line<Treatment3>("1", "301", "10000"), Line<Treatment3>("2", "999", "6000.50"),
                       Line<Treatment3>("3", "101", "25.25")};
  const auto answer = ReadMessageText<ValidateClaimResponseV3>(Apply("FK_TV_ValidateClaim_v3", request).answerElement);
  EXPECT_EQ(answer.requestId, "r-1");
  EXPECT_EQ(answer.claimStatus, ValidateClaimStatusType::D);
  EXPECT_EQ(answer.claimAmount, Decimal("10025.25"));
  EXPECT_TRUE(answer.preAssessmentFlag);  // 16025.75 priced in all
  ASSERT_EQ(answer.itemResult.size(), 3u);
  // Accepted validation lines are expected as N, and only the denied line carries a comment naming
  // the code.
  EXPECT_EQ(answer.itemResult[0].status, ValidateClaimItemStatusType::N);
  EXPECT_EQ(answer.itemResult[1].status, ValidateClaimItemStatusType::D);
  EXPECT_THAT(answer.itemResult[1].reimbursementComment.value_or(""), ::testing::HasSubstr("999"));
  EXPECT_FALSE(answer.itemResult[2].reimbursementComment);
}

// The receipt and the queued answer both echo the request-id. The claim number is the first value
// drawn from the counter, and the amount 800 + 200 is written with two decimals as 1000.00.
TEST_F(AnswerRulesTest, ASubmissionGetsAReceiptAndQueuesItsAnswerWithANewClaimNumber) {
  auto request = SampleMessage<SubmitClaimRequestV4>(SampleFiller::Extent::RequiredOnly);
  request.requestId = "r-2";
  request.treatment = {Line<Treatment4>("1", "301", "800"), Line<Treatment4>("2", "302", "200")};
  const RuleOutcome outcome = Apply("FK_TV_SubmitClaim_v4", request);
  EXPECT_EQ(ReadMessageText<ReceiptResponse>(outcome.answerElement).requestId, "r-2");
  ASSERT_TRUE(outcome.queued && outcome.queued->submitClaimResponseV4);
  const auto& queued = *outcome.queued->submitClaimResponseV4;
  EXPECT_EQ(queued.requestId, "r-2");
  EXPECT_EQ(queued.claimId, Decimal("500000001"));
  EXPECT_EQ(queued.claimStatus, ClaimStatusType::A);
  EXPECT_EQ(queued.claimAmount, Decimal("1000.00"));
  EXPECT_EQ(QueuedSlotName(*outcome.queued), "SubmitClaimResponse.v4");
  EXPECT_EQ(QueuedRequestId(*outcome.queued), "r-2");

  // When the request already carries a claim number, the queued answer takes it in place of
  // drawing a new one.
  request.claimId = Decimal("42");  // a correction keeps its claim
  EXPECT_EQ(Apply("FK_TV_SubmitClaim_v4", request).queued->submitClaimResponseV4->claimId, Decimal("42"));
}

// With end-flag false there is only a receipt; only the call with end-flag true queues an answer
// for the clinic.
TEST_F(AnswerRulesTest, TheLastFileOfAnAttachmentAloneQueuesAReceipt) {
  auto request = SampleMessage<SendAttachmentRequestV2>(SampleFiller::Extent::RequiredOnly);
  request.endFlag = false;
  EXPECT_FALSE(Apply("FK_TV_SendAttachment_v2", request).queued);
  request.endFlag = true;
  const RuleOutcome last = Apply("FK_TV_SendAttachment_v2", request);
  ASSERT_TRUE(last.queued);
  EXPECT_TRUE(last.queued->sendAttachmentResponseV2);
}

// Worked against 2025-03-01. 19500505 gives age 74, which is eligible and at least 65, so 600. The
// coordination day 65 less 60 gives 1980-03-05, age 44, so 300. 050301 reads as 2005-03-01,
// exactly 20, so not eligible and with no atb. 700101 and the foreign number give 1970-01-01, age
// 55, so 300.
TEST_F(AnswerRulesTest, ThePatientCheckReadsTheIdentityNumber) {
  const struct {
    std::optional<std::string> ssn;
    std::optional<std::string> foreign;
    Date birth;
    bool eligible;
    const char* atb;
  } cases[] = {
      {"195005051234", std::nullopt, {1950, 5, 5}, true, "600"},
      {"19800365-1234", std::nullopt, {1980, 3, 5}, true, "300"},  // coordination number
      {"0503011234", std::nullopt, {2005, 3, 1}, false, ""},       // 20 on the day
      {"7001011234", std::nullopt, {1970, 1, 1}, true, "300"},
      {std::nullopt, "X123", {1970, 1, 1}, true, "300"},
  };
  for (const auto& c : cases) {
    auto request = SampleMessage<CheckPatientRequestV5>(SampleFiller::Extent::RequiredOnly);
    request.socialSecurityNumber = c.ssn;
    request.foreignIdentityNumber = c.foreign;
    const auto answer = ReadMessageText<CheckPatientResponseV5>(Apply("FK_TV_CheckPatient_v5", request).answerElement);
    EXPECT_EQ(answer.birthDate, c.birth) << c.ssn.value_or("foreign");
    EXPECT_EQ(answer.eligble, c.eligible) << c.ssn.value_or("foreign");
    EXPECT_EQ(answer.atb.empty() ? std::string() : answer.atb[0].amount.Text(), c.atb) << c.ssn.value_or("foreign");
    // The high-cost period is expected to end 2026-02-28 in every case, whatever the patient's
    // age.
    EXPECT_EQ(answer.highCostDetails.endDate, (Date{2026, 2, 28}));
  }
}

// Month 13 with day 32, a number too short for any date, and non-digits must all be refused rather
// than answered. So must a request with no identity number set.
TEST_F(AnswerRulesTest, AnUnreadableIdentityNumberIsRefused) {
  for (const char* ssn : {"19801332-1234", "1234", "abc"}) {
    auto request = SampleMessage<CheckPatientRequestV3>(SampleFiller::Extent::RequiredOnly);
    request.socialSecurityNumber = ssn;
    EXPECT_THROW(Apply("FK_TV_CheckPatient_v3", request), RequestError) << ssn;
  }
  auto nobody = SampleMessage<CheckPatientRequestV3>(SampleFiller::Extent::RequiredOnly);
  EXPECT_THROW(Apply("FK_TV_CheckPatient_v3", nobody), RequestError);
}

}  // namespace
}  // namespace vardbro::fksim
