#include "operations/request/request_header.h"

#include <gtest/gtest.h>

#include "tanden/model/elements.h"

namespace vardbro {
namespace {

TEST(RequestHeaderTest, DefaultsNameTheProductAndGiveEachRequestItsOwnId) {
  tanden::FK_TV_SubmitClaimRequest_v3 first;
  SetRequestDefaults(first, "5.0.0", false);
  EXPECT_EQ(first.vendor_name, "Norvida AB");
  EXPECT_EQ(first.product_name, "Norvida Vardbro 2017");
  EXPECT_EQ(first.version_number, "5.0.0");
  EXPECT_EQ(first.organization_number, tanden::Decimal("0000000000"));
  EXPECT_EQ(first.request_id.size(), 36u);
  EXPECT_EQ(first.user_id, "");
  EXPECT_FALSE(first.shs_invoked_interface);

  tanden::FK_TV_TestConnectivityRequest connectivity;
  SetRequestDefaults(connectivity, "5.0.0", true);
  EXPECT_EQ(connectivity.user_id, "191212121212");
  EXPECT_EQ(kPlaceholderUserId.size(), 12u);
  EXPECT_EQ(kPlaceholderOrganizationNumber.size(), 10u);
  EXPECT_NE(connectivity.request_id, first.request_id);
}

TEST(RequestHeaderTest, TheHeaderIsCompletedWithCleanedIdsAndTheClinicIdAsGiven) {
  tanden::FK_TV_ValidateClaimRequest_v4 claim;
  SetRequestDefaults(claim, "5.0.0", false);
  SetRequestHeader(claim, " 556677-8899 ", "12-3456", "19130313-1313", " 19121212-1212");
  EXPECT_EQ(claim.organization_number, tanden::Decimal("5566778899"));
  EXPECT_EQ(claim.clinic_id, tanden::Decimal("12-3456"));
  EXPECT_EQ(claim.dentist_id, "191303131313");
  EXPECT_EQ(claim.user_id, "191212121212");

  tanden::FK_TV_PreAssessmentClaimRequest_v3 preAssessment;
  SetRequestHeader(preAssessment, "556677-8899", "123456", "19130313-1313", "19121212-1212");
  EXPECT_EQ(preAssessment.dentist_id, "191303131313");

  // A blank organisation number leaves the placeholder.
  tanden::FK_TV_GetMessageRequest fetch;
  SetRequestDefaults(fetch, "5.0.0", false);
  SetRequestHeader(fetch, "  ", "123456", "19121212-1212");
  EXPECT_EQ(fetch.organization_number, tanden::Decimal("0000000000"));
  EXPECT_EQ(fetch.clinic_id, tanden::Decimal("123456"));
  EXPECT_EQ(fetch.user_id, "191212121212");

  tanden::FK_TV_StatisticalVisitRequest_v3 visit;
  SetRequestHeader(visit, "556677-8899", "123456", "19121212-1212");
  EXPECT_EQ(visit.organization_number, tanden::Decimal("5566778899"));
  tanden::FK_TV_PreAssessmentSTBRequest_v3 stb;
  SetRequestHeader(stb, "556677-8899", "123456", "19121212-1212");
  EXPECT_EQ(stb.user_id, "191212121212");
}

TEST(RequestHeaderTest, TheClaimReferenceLeavesOutABlankLateReason) {
  tanden::FK_TV_SubmitClaimRequest_v3 claim;
  SetClaimReference(claim, "Patienten var sjuk", "10014001");
  EXPECT_EQ(claim.late_sending_reason, "Patienten var sjuk");
  EXPECT_EQ(claim.external_id, "10014001");
  SetClaimReference(claim, " ", "10014001");
  EXPECT_FALSE(claim.late_sending_reason);
}

}  // namespace
}  // namespace vardbro
