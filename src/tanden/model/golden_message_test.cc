/*
 * Pins the exact text the writer produces for a version 3 claim, a version 4 claim validation and
 * a connectivity test, and checks each text against the schema built for the same namespace. Each
 * test fills a request by hand, writes it with WriteMessageText and compares the whole string.
 * Element order, attribute order, escaping and number formatting are therefore all fixed here. A
 * change to a type's Fields() list, or to how a value is formatted, shows up as a mismatch in
 * these strings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tanden/model/elements.h"
#include "tanden/model/message_writer.h"
#include "tanden/schema/schema_validator.h"
#include "tanden/schema/tanden_schema.h"

// The exact text of one claim of each family, as FK receives it.
namespace vardbro::tanden {
namespace {

// The writer and the schema both take this namespace, and it appears as the default xmlns on every
// expected root element.
const std::string kNamespace = "http://fk.example/SHS/xsd/tanden";

// The validator is built from the schema once, on first use, and all three tests share it.
const SchemaValidator& Schema() {
  static const SchemaValidator kValidator(TandenSchema(kNamespace));
  return kValidator;
}

// Works for any request type with these header members; the connectivity test sets its smaller
// header by hand instead.
template <class Request>
void FillHeader(Request& request) {
  request.organizationNumber = Decimal("5566778899");
  request.requestId = "0f8fad5b-d9cb-469f-a165-70867728950e";
  request.vendorName = "Norvida AB";
  request.productName = "Norvida Vardbro 2017";
  request.versionNumber = "5.0.0";
  request.userId = "197001011234";
}

TEST(GoldenMessageTest, ClaimVersion3) {
  SubmitClaimRequestV3 request;
  FillHeader(request);
  request.externalId = "1042";
  request.clinicId = Decimal("12345");
  request.socialSecurityNumber = "191212121212";
  request.dentistId = "196802021234";
  request.date = {2024, 3, 5};
  // crown is not touched after the next emplace_back, which may move the vector's items, so this
  // reference would no longer hold.
  Treatment3& crown = request.treatment.emplace_back();
  crown.itemId = "1";
  crown.diagnosis = "3011";
  crown.treatment = "801";
  // Both alternates come out as sibling alternate-treatment elements in this order: the two
  // members share one XML name.
  crown.alternateTreatment = "802";
  crown.secondAlternateTreatment = "803";
  crown.tooth = "16";
  crown.position = "O";
  crown.price = Decimal("6500");
  crown.referral = true;
  Treatment3& examination = request.treatment.emplace_back();
  examination.itemId = "2";
  examination.diagnosis = "1011";
  examination.treatment = "101";
  examination.tooth = "00";
  // examination sets no referral and no alternates, and the expected text has no referral or
  // alternate-treatment element for it.
  examination.position = "M";
  examination.price = Decimal("450");
  // Positional: the three decimals land in atb-usage-count, teeth-count and untreated-teeth-count,
  // in that order.
  request.atbUsage = ATBUsageType{Decimal("1"), Decimal("28"), Decimal("2")};
  request.stbUsage = StbUsage{{Decimal("3"), Decimal("600")}};
  // highCostReset is never set, yet the expected text holds high-cost-reset false, so the writer
  // emits that field at its default.
  request.temporarilyDisregardSubscription = true;

  // Element order follows each type's field list, not the order of the assignments above; the date
  // 2024, 3, 5 is written zero-padded as 2024-03-05.
  const std::string expected =
      R"(<FK.TV.SubmitClaimRequest.v3 xmlns="http://fk.example/SHS/xsd/tanden" organization-number="5566778899" )"
      R"(request-id="0f8fad5b-d9cb-469f-a165-70867728950e" vendor-name="Norvida AB" )"
      R"(product-name="Norvida Vardbro 2017" version-number="5.0.0" user-id="197001011234">)"
      R"(<external-id>1042</external-id>)"
      R"(<clinic-id>12345</clinic-id>)"
      R"(<social-security-number>191212121212</social-security-number>)"
      R"(<dentist-id>196802021234</dentist-id>)"
      R"(<date>2024-03-05</date>)"
      R"(<treatment item-id="1">)"
      R"(<diagnosis>3011</diagnosis><treatment>801</treatment>)"
      R"(<alternate-treatment>802</alternate-treatment><alternate-treatment>803</alternate-treatment>)"
      R"(<tooth>16</tooth><position>O</position><price>6500</price><referral>true</referral>)"
      R"(</treatment>)"
      R"(<treatment item-id="2">)"
      R"(<diagnosis>1011</diagnosis><treatment>101</treatment>)"
      R"(<tooth>00</tooth><position>M</position><price>450</price>)"
      R"(</treatment>)"
      R"(<atb-usage><atb-usage-count>1</atb-usage-count><teeth-count>28</teeth-count>)"
      R"(<untreated-teeth-count>2</untreated-teeth-count></atb-usage>)"
      R"(<high-cost-reset>false</high-cost-reset>)"
      R"(<stb-usage><stb-cause>3</stb-cause><stb-amount-claimed>600</stb-amount-claimed></stb-usage>)"
      R"(<temporarily-disregard-subscription>true</temporarily-disregard-subscription>)"
      R"(</FK.TV.SubmitClaimRequest.v3>)";
  const std::string written = WriteMessageText(request, kNamespace);
  EXPECT_EQ(written, expected);
  EXPECT_THAT(Schema().Problems(written), ::testing::IsEmpty());
}

// Version 4 renames elements: atb-usage carries atb-number, and the alternate is spelled
// alternate_treatment with an underscore, so version 3 expectations cannot be copied over.
TEST(GoldenMessageTest, ClaimVersion4) {
  ValidateClaimRequestV4 request;
  FillHeader(request);
  request.externalId = "1043";
  request.clinicId = Decimal("12345");
  request.claimId = Decimal("900123");
  request.foreignIdentityNumber = "FI-88";
  request.dentistId = "196802021234";
  request.date = {2024, 12, 31};
  // The ampersand and angle brackets must come out as &amp;, &lt; and &gt;, while the non-ASCII
  // letter passes through unchanged.
  request.lateSendingReason = "Journal & röntgen <saknades>";
  Treatment4& bridge = request.treatment.emplace_back();
  bridge.itemId = "1";
  bridge.diagnosis = "3021";
  bridge.treatment = "850";
  bridge.alternateTreatment = "851";
  bridge.tooth = "24";
  bridge.position = "D";
  bridge.price = Decimal("12000");
  bridge.referral = false;
  request.atbUsage = ATBUsageType2{Decimal("2"), Decimal("27"), Decimal("0")};
  request.highCostReset = true;
  // The decimal keeps its text, so 1200.50 is written with its trailing zero.
  request.stbUsage = StbUsage2{{Decimal("4"), Decimal("1200.50")}};

  const std::string expected =
      R"(<FK.TV.ValidateClaimRequest.v4 xmlns="http://fk.example/SHS/xsd/tanden" organization-number="5566778899" )"
      R"(request-id="0f8fad5b-d9cb-469f-a165-70867728950e" vendor-name="Norvida AB" )"
      R"(product-name="Norvida Vardbro 2017" version-number="5.0.0" user-id="197001011234">)"
      R"(<external-id>1043</external-id>)"
      R"(<clinic-id>12345</clinic-id>)"
      R"(<claim-id>900123</claim-id>)"
      R"(<foreign-identity-number>FI-88</foreign-identity-number>)"
      R"(<dentist-id>196802021234</dentist-id>)"
      R"(<date>2024-12-31</date>)"
      R"(<late-sending-reason>Journal &amp; röntgen &lt;saknades&gt;</late-sending-reason>)"
      R"(<treatment item-id="1">)"
      R"(<diagnosis>3021</diagnosis><treatment>850</treatment><alternate_treatment>851</alternate_treatment>)"
      R"(<tooth>24</tooth><position>D</position><price>12000</price><referral>false</referral>)"
      R"(</treatment>)"
      R"(<atb-usage><atb-number>2</atb-number><teeth-count>27</teeth-count>)"
      R"(<untreated-teeth-count>0</untreated-teeth-count></atb-usage>)"
      R"(<high-cost-reset>true</high-cost-reset>)"
      R"(<stb-usage><stb-cause>4</stb-cause><stb-amount-claimed>1200.50</stb-amount-claimed></stb-usage>)"
      R"(</FK.TV.ValidateClaimRequest.v4>)";
  const std::string written = WriteMessageText(request, kNamespace);
  EXPECT_EQ(written, expected);
  EXPECT_THAT(Schema().Problems(written), ::testing::IsEmpty());
}

// Unset optional header members (organization-number, product-name, version-number) are left out
// entirely, and with no children the root closes itself with />.
TEST(GoldenMessageTest, ConnectivityTestHasAttributesOnly) {
  TestConnectivityRequest request;
  request.requestId = "00000000-0000-0000-0000-000000000001";
  request.vendorName = "Norvida AB";
  request.userId = "197001011234";
  const std::string written = WriteMessageText(request, kNamespace);
  EXPECT_EQ(written,
            R"(<FK.TV.TestConnectivityRequest xmlns="http://fk.example/SHS/xsd/tanden" )"
            R"(request-id="00000000-0000-0000-0000-000000000001" vendor-name="Norvida AB" user-id="197001011234"/>)");
  EXPECT_THAT(Schema().Problems(written), ::testing::IsEmpty());
}

}  // namespace
}  // namespace vardbro::tanden
