/*
 * Tests the envelope functions through their public calls: the exact request text, the refusal of
 * request bodies that are not one element, the namespaces an answer's element inherits, SOAP 1.2
 * and 1.1 faults, and answers that are no SOAP message.
 */
#include "tanden/transport/soap_envelope.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tanden/transport/remote_fault.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {
namespace {

TEST(SoapEnvelopeTest, RequestIsTheDeclarationALineBreakAndTheEnvelopeAroundTheElement) {
  EXPECT_EQ(SoapRequestEnvelope("<FK.TV.TestConnectivityRequest xmlns=\"urn:t\" request-id=\"1\"/>"),
            "<?xml version=\"1.0\"?>\r\n"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"><SOAP-ENV:Body>"
            "<FK.TV.TestConnectivityRequest xmlns=\"urn:t\" request-id=\"1\"/>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

TEST(SoapEnvelopeTest, RequestMustBeOneElement) {
  // Each case fails differently: empty text has no first node, "<a/><b/>" has a sibling, the
  // declaration is a non-element first node, "<a>" does not parse, and "text" is a text node.
  EXPECT_THROW(SoapRequestEnvelope(""), std::invalid_argument);
  EXPECT_THROW(SoapRequestEnvelope("<a/><b/>"), std::invalid_argument);
  EXPECT_THROW(SoapRequestEnvelope("<?xml version=\"1.0\"?><a/>"), std::invalid_argument);
  EXPECT_THROW(SoapRequestEnvelope("<a>"), std::invalid_argument);
  EXPECT_THROW(SoapRequestEnvelope("text"), std::invalid_argument);
}

TEST(SoapEnvelopeTest, AnswerBodyElementStandsOnItsOwnWithTheNamespacesItInherits) {
  const std::string answer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:t=\"urn:types\" xmlns:x=\"urn:outer\">"
      "<env:Header/><env:Body xmlns:x=\"urn:inner\">"
      "<t:FK.TV.ReceiptResponse request-id=\"9\"><x:note>Åsa &amp; Per</x:note></t:FK.TV.ReceiptResponse>"
      "</env:Body></env:Envelope>";
  // Body redeclares x, so urn:inner is kept and urn:outer skipped; the added declarations follow
  // the walk outward, with x from Body first and then env and t from the Envelope.
  EXPECT_EQ(SoapAnswerBody(answer),
            "<t:FK.TV.ReceiptResponse request-id=\"9\" xmlns:x=\"urn:inner\" xmlns:env=\"http://www.w3.org/2003/05/"
            "soap-envelope\" xmlns:t=\"urn:types\"><x:note>Åsa &amp; Per</x:note></t:FK.TV.ReceiptResponse>");
}

TEST(SoapEnvelopeTest, Soap12FaultBecomesARemoteFaultWithItsFields) {
  const std::string answer =
      "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault>"
      "<env:Code><env:Value>env:Receiver</env:Value></env:Code>"
      "<env:Reason><env:Text xml:lang=\"sv\">Felaktigt krav</env:Text></env:Reason>"
      "<env:Role>https://fk/ws</env:Role>"
      "<env:Detail><FK.TV.ErrorResponse xmlns=\"urn:t\" request-id=\"1\"><error><error-code>1</error-code>"
      "<error-text>Tand saknas</error-text></error></FK.TV.ErrorResponse></env:Detail>"
      "</env:Fault></env:Body></env:Envelope>";
  try {
    SoapAnswerBody(answer);
    // Reached only when no exception came, and marks the test failed.
    FAIL() << "no fault raised";
  } catch (const ERemotableException& fault) {
    EXPECT_EQ(fault.Message(), "Felaktigt krav");
    EXPECT_EQ(fault.FaultCode(), "env:Receiver");
    EXPECT_EQ(fault.FaultActor(), "https://fk/ws");
    // The detail is the Detail element itself, with env written onto it because only the Envelope
    // declared that prefix.
    EXPECT_EQ(fault.FaultDetail(),
              "<env:Detail xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><FK.TV.ErrorResponse xmlns=\"urn:t\" "
              "request-id=\"1\"><error><error-code>1</error-code><error-text>Tand saknas</error-text></error>"
              "</FK.TV.ErrorResponse></env:Detail>");
    // The expected text comes from the error-text inside the detail, not from the Reason.
    EXPECT_EQ(FaultText(fault), "ERROR: Feltext: Tand saknas\rFeldetaljer: ");
  }
}

// SOAP 1.1 fields are unprefixed children of the Fault, read through the fallback names, and with
// no detail element the fault detail is empty.
TEST(SoapEnvelopeTest, Soap11FaultIsReadToo) {
  const std::string answer =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
      "<faultcode>s:Server</faultcode><faultstring>Internt fel</faultstring><faultactor>fk</faultactor>"
      "</s:Fault></s:Body></s:Envelope>";
  try {
    SoapAnswerBody(answer);
    FAIL() << "no fault raised";
  } catch (const ERemotableException& fault) {
    EXPECT_EQ(fault.Message(), "Internt fel");
    EXPECT_EQ(fault.FaultCode(), "s:Server");
    EXPECT_EQ(fault.FaultActor(), "fk");
    EXPECT_EQ(fault.FaultDetail(), "");
  }
}

TEST(SoapEnvelopeTest, AnswersThatAreNoSoapMessageAreTransportErrors) {
  // An HTML page parses as XML, but its root is not an Envelope.
  EXPECT_THROW(SoapAnswerBody("<html><body>502 Bad Gateway</body></html>"), SoapTransportError);
  // Plain text fails to parse at all.
  EXPECT_THROW(SoapAnswerBody("Service unavailable"), SoapTransportError);
  // An Envelope in a namespace of its own passes the local-name check, but its Body holds no
  // element.
  EXPECT_THROW(SoapAnswerBody("<e:Envelope xmlns:e=\"urn:e\"><e:Body/></e:Envelope>"), SoapTransportError);
}

}  // namespace
}  // namespace vardbro
