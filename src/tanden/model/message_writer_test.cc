/*
 * Checks the message writer through its public calls. It tests that optional fields appear only
 * once set, and that each value XML cannot carry becomes a TandenMessageError whose text names the
 * form, the field and the path. It also tests that an enumeration value outside its type is
 * refused, and that WriteMessageElement appends below a given node with the namespace declared on
 * the message element. Each test builds its message in code and compares the written text or the
 * caught error's what().
 */
#include "tanden/model/message_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tanden/model/elements.h"

namespace vardbro::tanden {
namespace {

using ::testing::HasSubstr;

const std::string kNamespace = "http://fk.example/SHS/xsd/tanden";

// Fills enough of a version 3 claim that writing succeeds, including the single treatment item the
// OneOrMore treatment field needs; each failure case spoils one field of a fresh copy.
SubmitClaimRequestV3 CompleteClaim() {
  SubmitClaimRequestV3 claim;
  claim.requestId = "0f8fad5b-d9cb-469f-a165-70867728950e";
  claim.vendorName = "Norvida AB";
  claim.userId = "197001011234";
  claim.externalId = "1042";
  claim.clinicId = Decimal("12345");
  claim.dentistId = "196802021234";
  claim.date = {2024, 3, 5};
  Treatment3& item = claim.treatment.emplace_back();
  item.itemId = "1";
  item.price = Decimal("450");
  return claim;
}

TEST(MessageWriterTest, OptionalFieldsAreWrittenOnlyOnceSet) {
  SubmitClaimRequestV3 claim = CompleteClaim();
  const std::string unset = WriteMessageText(claim, kNamespace);
  EXPECT_THAT(unset, Not(HasSubstr("claim-id")));
  EXPECT_THAT(unset, Not(HasSubstr("organization-number")));
  EXPECT_THAT(unset, Not(HasSubstr("referral")));

  // Zero and false are chosen on purpose: the writer tests whether the optional holds a value, not
  // what the value is, so both are still written.
  claim.claimId = Decimal("0");
  claim.treatment[0].referral = false;
  const std::string set = WriteMessageText(claim, kNamespace);
  EXPECT_THAT(set, HasSubstr("<claim-id>0</claim-id>"));
  EXPECT_THAT(set, HasSubstr("<referral>false</referral>"));
}

TEST(MessageWriterTest, AFieldThatCannotBeSentIsAnErrorNamingIt) {
  const struct {
    const char* name;
    std::function<void(SubmitClaimRequestV3&)> spoil;
    const char* message;
  } cases[] = {
      {"date never set", [](auto& claim) { claim.date = {}; },
       R"(cannot write element "date" (not a valid date: 0000-00-00) in FK.TV.SubmitClaimRequest.v3)"},
      {"amount with a comma", [](auto& claim) { claim.treatment[0].price = Decimal("4,50"); },
       R"(cannot write element "price" (not a decimal number: "4,50") in FK.TV.SubmitClaimRequest.v3/treatment[1])"},
      {"no treatment", [](auto& claim) { claim.treatment.clear(); },
       R"(cannot write element "treatment" (at least one is required) in FK.TV.SubmitClaimRequest.v3)"},
      {"control character", [](auto& claim) { claim.userId = "1970\x01"; },
       R"(cannot write attribute "user-id" (the control character U+0001 cannot be written in XML))"},
      {"broken UTF-8", [](auto& claim) { claim.externalId = "k\xe5"; },
       R"(cannot write element "external-id" (the text is not valid UTF-8))"},
  };
  // A fresh claim per case keeps one case's spoiling out of the next. The item index in the path
  // is 1-based, so treatment[0] shows as treatment[1].
  for (const auto& c : cases) {
    SubmitClaimRequestV3 claim = CompleteClaim();
    c.spoil(claim);
    try {
      WriteMessageText(claim, kNamespace);
      // Reached only when writing did not throw, which fails the case by its name.
      ADD_FAILURE() << c.name << ": written";
    } catch (const TandenMessageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.name;
    }
  }
}

TEST(MessageWriterTest, AnEnumerationOutsideItsLettersIsAnError) {
  ValidateClaimResponseV3 answer;
  // 5 is cast in from outside the enumeration's values, and the codec refuses it when turning it
  // to text.
  answer.claimStatus = static_cast<ValidateClaimStatusType>(5);
  try {
    WriteMessageText(answer, kNamespace);
    ADD_FAILURE() << "written";
  } catch (const TandenMessageError& error) {
    EXPECT_THAT(error.what(),
                HasSubstr(R"(cannot write element "claim-status" (not a value of ValidateClaimStatusType))"));
  }
}

TEST(MessageWriterTest, TheElementGoesBelowTheGivenParent) {
  pugi::xml_document envelope;
  pugi::xml_node body = envelope.append_child("SOAP-ENV:Envelope").append_child("SOAP-ENV:Body");
  GetMessageRequest request;
  request.requestId = "r";
  request.vendorName = "v";
  request.userId = "u";
  request.clinicId = Decimal("12345");
  // In the expected text the xmlns attribute comes first because it is appended before the fields,
  // then the RequestType attributes, then clinic-id.
  WriteMessageElement(body, request, kNamespace);
  EXPECT_EQ(DocumentText(envelope, pugi::format_raw | pugi::format_no_declaration),
            R"(<SOAP-ENV:Envelope><SOAP-ENV:Body><FK.TV.GetMessageRequest xmlns="http://fk.example/SHS/xsd/tanden" )"
            R"(request-id="r" vendor-name="v" user-id="u"><clinic-id>12345</clinic-id></FK.TV.GetMessageRequest>)"
            R"(</SOAP-ENV:Body></SOAP-ENV:Envelope>)");
}

}  // namespace
}  // namespace vardbro::tanden
