/*
 * Tests that the generated schema, loaded into a SchemaValidator, accepts sample messages produced
 * by the message writer and refuses documents edited outside the model. The fixture builds a
 * validator for a fixed namespace in each test. The messages come from SampleMessage, with every
 * field filled or with only the required ones.
 */
#include "tanden/schema/tanden_schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tanden/model/elements.h"
#include "tanden/model/message_writer.h"
#include "tanden/schema/schema_validator.h"
#include "tanden/testing/sample_filler.h"
#include "util/text.h"

namespace vardbro::tanden {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::SampleFiller;
using testing::SampleMessage;

const std::string kNamespace = "http://fk.example/SHS/xsd/tanden";

class TandenSchemaTest : public ::testing::Test {
 protected:
  const SchemaValidator validator_{TandenSchema(kNamespace)};
};

TEST_F(TandenSchemaTest, TheTargetNamespaceIsTheGivenTypesNamespace) {
  const std::string schema = TandenSchema("https://other.example/SHS/xsd/tanden");
  EXPECT_THAT(schema, HasSubstr(R"(targetNamespace="https://other.example/SHS/xsd/tanden")"));
  const std::string visit =
      WriteMessageText(SampleMessage<StatisticalVisitRequestV3>(), "https://other.example/SHS/xsd/tanden");
  EXPECT_THAT(SchemaValidator(schema).Problems(visit), IsEmpty());
  // The same document fails under the fixture's namespace, since no global element declaration
  // matches it, and libxml2 reports that with this text.
  EXPECT_THAT(validator_.Problems(visit), ElementsAre(HasSubstr("No matching global declaration")));
}

TEST_F(TandenSchemaTest, MessagesOutsideTheModelAreRefused) {
  auto claim = SampleMessage<SubmitClaimRequestV3>(SampleFiller::Extent::RequiredOnly);
  // Setting both alternate treatments uses the merged particle at its limit of two occurrences, so
  // the first case's third one must fail.
  claim.treatment[0].alternateTreatment = "802";
  claim.treatment[0].secondAlternateTreatment = "803";
  const std::string valid = WriteMessageText(claim, kNamespace);
  ASSERT_THAT(validator_.Problems(valid), IsEmpty());

  // Each case edits the valid text in one way: a third alternate treatment, a claim-id element
  // inserted before high-cost-reset, a misspelt attribute name, non-numeric text in a price, and a
  // missing closing tag, which fails at parsing rather than validation.
  const struct {
    std::string document;
    const char* problem;
  } cases[] = {
      {ReplaceAll(valid, "<alternate-treatment>803</alternate-treatment>",
                  "<alternate-treatment>803</alternate-treatment><alternate-treatment>804</alternate-treatment>"),
       "alternate-treatment"},
      {ReplaceAll(valid, "<high-cost-reset>", "<claim-id>1</claim-id><high-cost-reset>"), "claim-id"},
      {ReplaceAll(valid, " user-id=", " userid="), "user-id"},
      {ReplaceAll(valid, "<price>", "<price>12 kr"), "price"},
      {ReplaceAll(valid, "</FK.TV.SubmitClaimRequest.v3>", ""), "not well-formed"},
  };
  for (const auto& c : cases) {
    // Streaming the document shows which edit a failing case made.
    EXPECT_THAT(validator_.Problems(c.document), Contains(HasSubstr(c.problem))) << c.document;
  }
}

TEST_F(TandenSchemaTest, EnumerationsAllowTheirLettersOnly) {
  auto visit = SampleMessage<StatisticalVisitRequestV3>(SampleFiller::Extent::RequiredOnly);
  visit.gender = Gender::X;
  const std::string valid = WriteMessageText(visit, kNamespace);
  EXPECT_THAT(validator_.Problems(valid), IsEmpty());
  // The test relies on M not being one of Gender's letters.
  EXPECT_THAT(validator_.Problems(ReplaceAll(valid, "<gender>X</gender>", "<gender>M</gender>")),
              Contains(HasSubstr("gender")));
}

}  // namespace
}  // namespace vardbro::tanden
