/*
 * Tests the header helpers on concrete request types: SetRequestDefaults first fills the fixed
 * fields and a fresh request-id, then SetRequestHeader or SetClaimReference fill the clinic- and
 * claim-specific parts on top of it.
 */
#include "operations/request/request_header.h"

#include <gtest/gtest.h>

#include "tanden/model/elements.h"

namespace vardbro {
namespace {

// Without the placeholder flag the user-id stays empty, and the 36-character request-id matches
// the GUID form NewRequestId produces.
TEST(RequestHeaderTest, DefaultsNameTheProductAndGiveEachRequestItsOwnId) {
  tanden::SubmitClaimRequestV3 first;
  SetRequestDefaults(first, "5.0.0", false);
  EXPECT_EQ(first.vendorName, "Norvida AB");
  EXPECT_EQ(first.productName, "Norvida Vardbro 2017");
  EXPECT_EQ(first.versionNumber, "5.0.0");
  EXPECT_EQ(first.organizationNumber, tanden::Decimal("0000000000"));
  EXPECT_EQ(first.requestId.size(), 36u);
  EXPECT_EQ(first.userId, "");
  EXPECT_FALSE(first.shsInvokedInterface);

  tanden::TestConnectivityRequest connectivity;
  SetRequestDefaults(connectivity, "5.0.0", true);
  EXPECT_EQ(connectivity.userId, "191212121212");
  EXPECT_EQ(kPlaceholderUserId.size(), 12u);
  EXPECT_EQ(kPlaceholderOrganizationNumber.size(), 10u);
  // Two calls must not reuse a request-id, since each request is sent under its own.
  EXPECT_NE(connectivity.requestId, first.requestId);
}

TEST(RequestHeaderTest, TheHeaderIsCompletedWithCleanedIdsAndTheClinicIdAsGiven) {
  tanden::ValidateClaimRequestV4 claim;
  SetRequestDefaults(claim, "5.0.0", false);
  // Cleaning removes the hyphen and surrounding spaces of the organisation, dentist and user ids
  // ("556677-8899" becomes "5566778899"), while "12-3456" reaches clinic-id unchanged.
  SetRequestHeader(claim, " 556677-8899 ", "12-3456", "19130313-1313", " 19121212-1212");
  EXPECT_EQ(claim.organizationNumber, tanden::Decimal("5566778899"));
  EXPECT_EQ(claim.clinicId, tanden::Decimal("12-3456"));
  EXPECT_EQ(claim.dentistId, "191303131313");
  EXPECT_EQ(claim.userId, "191212121212");

  tanden::PreAssessmentClaimRequestV3 preAssessment;
  // SetRequestHeader works without SetRequestDefaults having run before it, and the v3
  // pre-assessment also gets a cleaned dentist-id.
  SetRequestHeader(preAssessment, "556677-8899", "123456", "19130313-1313", "19121212-1212");
  EXPECT_EQ(preAssessment.dentistId, "191303131313");

  // A blank organisation number leaves the placeholder.
  tanden::GetMessageRequest fetch;
  SetRequestDefaults(fetch, "5.0.0", false);
  SetRequestHeader(fetch, "  ", "123456", "19121212-1212");
  EXPECT_EQ(fetch.organizationNumber, tanden::Decimal("0000000000"));
  EXPECT_EQ(fetch.clinicId, tanden::Decimal("123456"));
  EXPECT_EQ(fetch.userId, "191212121212");

  tanden::StatisticalVisitRequestV3 visit;
  SetRequestHeader(visit, "556677-8899", "123456", "19121212-1212");
  EXPECT_EQ(visit.organizationNumber, tanden::Decimal("5566778899"));
  tanden::PreAssessmentStbRequestV3 stb;
  SetRequestHeader(stb, "556677-8899", "123456", "19121212-1212");
  EXPECT_EQ(stb.userId, "191212121212");
}

TEST(RequestHeaderTest, TheClaimReferenceLeavesOutABlankLateReason) {
  tanden::SubmitClaimRequestV3 claim;
  SetClaimReference(claim, "Patienten var sjuk", "10014001");
  EXPECT_EQ(claim.lateSendingReason, "Patienten var sjuk");
  EXPECT_EQ(claim.externalId, "10014001");
  // A second call on the same claim overwrites the first, and a reason that trims to nothing
  // leaves the field absent rather than blank.
  SetClaimReference(claim, " ", "10014001");
  EXPECT_FALSE(claim.lateSendingReason);
}

}  // namespace
}  // namespace vardbro
