#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tanden/model/elements.h"
#include "tanden/model/message_writer.h"
#include "tanden/schema/schema_validator.h"
#include "tanden/schema/tanden_schema.h"

// The exact text of one claim of each family, as FK receives it.
namespace vardbro::tanden {
namespace {

const std::string kNamespace = "http://fk.example/SHS/xsd/tanden";

const SchemaValidator& Schema() {
  static const SchemaValidator validator(TandenSchema(kNamespace));
  return validator;
}

template <class Request>
void FillHeader(Request& request) {
  request.organization_number = Decimal("5566778899");
  request.request_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  request.vendor_name = "Norvida AB";
  request.product_name = "Norvida Vardbro 2017";
  request.version_number = "5.0.0";
  request.user_id = "197001011234";
}

TEST(GoldenMessageTest, ClaimVersion3) {
  FK_TV_SubmitClaimRequest_v3 request;
  FillHeader(request);
  request.external_id = "1042";
  request.clinic_id = Decimal("12345");
  request.social_security_number = "191212121212";
  request.dentist_id = "196802021234";
  request.date = {2024, 3, 5};
  treatment3& crown = request.treatment.emplace_back();
  crown.item_id = "1";
  crown.diagnosis = "3011";
  crown.treatment = "801";
  crown.alternate_treatment = "802";
  crown.alternate_treatment_ = "803";
  crown.tooth = "16";
  crown.position = "O";
  crown.price = Decimal("6500");
  crown.referral = true;
  treatment3& examination = request.treatment.emplace_back();
  examination.item_id = "2";
  examination.diagnosis = "1011";
  examination.treatment = "101";
  examination.tooth = "00";
  examination.position = "M";
  examination.price = Decimal("450");
  request.atb_usage = ATBUsageType{Decimal("1"), Decimal("28"), Decimal("2")};
  request.stb_usage = stb_usage{{Decimal("3"), Decimal("600")}};
  request.temporarily_disregard_subscription = true;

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

TEST(GoldenMessageTest, ClaimVersion4) {
  FK_TV_ValidateClaimRequest_v4 request;
  FillHeader(request);
  request.external_id = "1043";
  request.clinic_id = Decimal("12345");
  request.claim_id = Decimal("900123");
  request.foreign_identity_number = "FI-88";
  request.dentist_id = "196802021234";
  request.date = {2024, 12, 31};
  request.late_sending_reason = "Journal & röntgen <saknades>";
  treatment4& bridge = request.treatment.emplace_back();
  bridge.item_id = "1";
  bridge.diagnosis = "3021";
  bridge.treatment = "850";
  bridge.alternate_treatment = "851";
  bridge.tooth = "24";
  bridge.position = "D";
  bridge.price = Decimal("12000");
  bridge.referral = false;
  request.atb_usage = ATBUsageType2{Decimal("2"), Decimal("27"), Decimal("0")};
  request.high_cost_reset = true;
  request.stb_usage = stb_usage2{{Decimal("4"), Decimal("1200.50")}};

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

TEST(GoldenMessageTest, ConnectivityTestHasAttributesOnly) {
  FK_TV_TestConnectivityRequest request;
  request.request_id = "00000000-0000-0000-0000-000000000001";
  request.vendor_name = "Norvida AB";
  request.user_id = "197001011234";
  const std::string written = WriteMessageText(request, kNamespace);
  EXPECT_EQ(written,
            R"(<FK.TV.TestConnectivityRequest xmlns="http://fk.example/SHS/xsd/tanden" )"
            R"(request-id="00000000-0000-0000-0000-000000000001" vendor-name="Norvida AB" user-id="197001011234"/>)");
  EXPECT_THAT(Schema().Problems(written), ::testing::IsEmpty());
}

}  // namespace
}  // namespace vardbro::tanden
