/*
 * Binds TandenPortType to a SoapClient: each operation writes its request element into the Body
 * under the operation's SOAP action and reads the typed answer from the answer's Body. The hosts
 * are read once when the port is opened, and the types namespace built from them is reused for
 * every request. Every operation goes through Call except GetMessageText, which keeps the answer
 * element as text instead of parsing it. Between calls the port holds only the client reference,
 * the hosts and the namespace.
 */
#include "tanden/port/tanden_port.h"

#include <optional>
#include <string>
#include <utility>

#include "tanden/model/document_text.h"
#include "tanden/model/message_error.h"
#include "tanden/model/message_reader.h"
#include "tanden/model/message_writer.h"
#include "tanden/port/tanden_hosts.h"

namespace vardbro::tanden {
namespace {

// Each operation is a call of the port's operation of that name, with the
// answer and request element classes of its signature.
#define VARDBRO_TANDEN_OPERATION(Answer, Method, Request, operationName) \
  Answer Method(const Request& request) override { return Call<Answer>(TandenOperationNamed(operationName), request); }

// Callers reach it only through OpenTandenPort and the TandenPortType interface.
class BoundTandenPort : public TandenPortType {
 public:
  // hosts_ is declared before typesNamespace_, so it has already been moved in when the namespace
  // is built from it; swapping the two members would read hosts_ before it is set.
  BoundTandenPort(SoapClient& client, TandenHosts hosts)
      : client_(client), hosts_(std::move(hosts)), typesNamespace_(hosts_.TypesNamespace()) {}

  // Each line expands to an override that passes its answer type and the table entry of that name
  // to Call; a misspelt name fails to compile through TandenOperationNamed.
  VARDBRO_TANDEN_OPERATION(RegisterPatientResponse, RegisterPatient, RegisterPatientRequest, "FK_TV_RegisterPatient")
  VARDBRO_TANDEN_OPERATION(GetMessageResponse, GetMessage, GetMessageRequest, "FK_TV_GetMessage")
  VARDBRO_TANDEN_OPERATION(TestConnectivityResponse, TestConnectivity, TestConnectivityRequest,
                           "FK_TV_TestConnectivity")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, TestRoundTrip, TestRoundTripRequest, "FK_TV_TestRoundTrip")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, SendAttachmentV2, SendAttachmentRequestV2, "FK_TV_SendAttachment_v2")
  VARDBRO_TANDEN_OPERATION(CheckPatientResponseV3, CheckPatientV3, CheckPatientRequestV3, "FK_TV_CheckPatient_v3")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, PreAssessmentClaimV3, PreAssessmentClaimRequestV3,
                           "FK_TV_PreAssessmentClaim_v3")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, PreAssessmentStbV3, PreAssessmentStbRequestV3, "FK_TV_PreAssessmentSTB_v3")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, StatisticalVisitV3, StatisticalVisitRequestV3, "FK_TV_StatisticalVisit_v3")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, SubmitClaimV3, SubmitClaimRequestV3, "FK_TV_SubmitClaim_v3")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, SubscriptionDentalCareV3, SubscriptionDentalCareNotificationV3,
                           "FK_TV_SubscriptionDentalCare_v3")
  VARDBRO_TANDEN_OPERATION(ValidateClaimResponseV3, ValidateClaimV3, ValidateClaimRequestV3, "FK_TV_ValidateClaim_v3")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, ReverseClaimV2, ReverseClaimRequestV2, "FK_TV_ReverseClaim_v2")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, SubscriptionDentalCareV4, SubscriptionDentalCareNotificationV4,
                           "FK_TV_SubscriptionDentalCare_v4")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, SubmitClaimV4, SubmitClaimRequestV4, "FK_TV_SubmitClaim_v4")
  VARDBRO_TANDEN_OPERATION(ReceiptResponse, PreAssessmentClaimV4, PreAssessmentClaimRequestV4,
                           "FK_TV_PreAssessmentClaim_v4")
  VARDBRO_TANDEN_OPERATION(ValidateClaimResponseV4, ValidateClaimV4, ValidateClaimRequestV4, "FK_TV_ValidateClaim_v4")
  VARDBRO_TANDEN_OPERATION(CheckPatientResponseV4, CheckPatientV4, CheckPatientRequestV4, "FK_TV_CheckPatient_v4")
  VARDBRO_TANDEN_OPERATION(CheckPatientResponseV5, CheckPatientV5, CheckPatientRequestV5, "FK_TV_CheckPatient_v5")

  std::string GetMessageText(const GetMessageRequest& request) override {
    const TandenOperation& operation = TandenOperationNamed("FK_TV_GetMessage");
    // Stays empty if the client returns without calling the reader; that case is turned into an
    // error below.
    std::optional<std::string> text;
    // Only the answer element's text is kept, or the whole Body's text when no direct child has
    // that name, so nothing received is dropped.
    client_.Exchange(
        operation, hosts_.SoapAction(operation),
        [&](pugi::xml_node body) { WriteMessageElement(body, request, typesNamespace_); },
        [&](pugi::xml_node body) { text = StandaloneElementText(AnswerElementOrBody(body, operation)); });
    if (!text) throw TandenMessageError("the exchange of FK_TV_GetMessage ended without an answer");
    return std::move(*text);
  }

 private:
  template <ElementClass Answer, ElementClass Request>
  Answer Call(const TandenOperation& operation, const Request& request) {
    // An optional because Answer is built only inside the reader, which a client may return
    // without calling.
    std::optional<Answer> answer;
    client_.Exchange(
        operation, hosts_.SoapAction(operation),
        [&](pugi::xml_node body) { WriteMessageElement(body, request, typesNamespace_); },
        [&](pugi::xml_node body) { answer = ReadMessageElement<Answer>(body); });
    if (!answer) {
      throw TandenMessageError("the exchange of " + std::string(operation.name) + " ended without an answer");
    }
    return std::move(*answer);
  }

  static pugi::xml_node AnswerElementOrBody(pugi::xml_node body, const TandenOperation& operation) {
    // Only direct element children are compared, through detail::LocalName, so an answer element
    // wrapped in another element is not found and the Body itself is returned.
    for (pugi::xml_node child = body.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element && detail::LocalName(child.name()) == operation.answerElement) {
        return child;
      }
    }
    return body;
  }

  // A reference: the client must outlive the port, as OpenTandenPort's contract says.
  SoapClient& client_;
  const TandenHosts hosts_;
  const std::string typesNamespace_;
};

#undef VARDBRO_TANDEN_OPERATION

}  // namespace

// ReadTandenHosts runs here, so a bad registry value throws std::runtime_error before any port
// exists, and hosts changed later apply only to ports opened afterwards.
std::unique_ptr<TandenPortType> OpenTandenPort(SoapClient& client) {
  return std::make_unique<BoundTandenPort>(client, ReadTandenHosts());
}

}  // namespace vardbro::tanden
