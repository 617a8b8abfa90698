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

// Each operation is a call named as the operation, with the answer and request
// element classes of its signature.
#define VARDBRO_TANDEN_OPERATION(Answer, Operation, Request) \
  Answer Operation(const Request& request) override { return Call<Answer>(TandenOperationNamed(#Operation), request); }

class BoundTandenPort : public TandenPortType {
 public:
  BoundTandenPort(SoapClient& client, TandenHosts hosts)
      : client_(client), hosts_(std::move(hosts)), typesNamespace_(hosts_.TypesNamespace()) {}

  VARDBRO_TANDEN_OPERATION(FK_TV_RegisterPatientResponse, FK_TV_RegisterPatient, FK_TV_RegisterPatientRequest)
  VARDBRO_TANDEN_OPERATION(FK_TV_GetMessageResponse, FK_TV_GetMessage, FK_TV_GetMessageRequest)
  VARDBRO_TANDEN_OPERATION(FK_TV_TestConnectivityResponse, FK_TV_TestConnectivity, FK_TV_TestConnectivityRequest)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_TestRoundTrip, FK_TV_TestRoundTripRequest)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_SendAttachment_v2, FK_TV_SendAttachmentRequest_v2)
  VARDBRO_TANDEN_OPERATION(FK_TV_CheckPatientResponse_v3, FK_TV_CheckPatient_v3, FK_TV_CheckPatientRequest_v3)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_PreAssessmentClaim_v3, FK_TV_PreAssessmentClaimRequest_v3)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_PreAssessmentSTB_v3, FK_TV_PreAssessmentSTBRequest_v3)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_StatisticalVisit_v3, FK_TV_StatisticalVisitRequest_v3)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_SubmitClaim_v3, FK_TV_SubmitClaimRequest_v3)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_SubscriptionDentalCare_v3,
                           FK_TV_SubscriptionDentalCareNotification_v3)
  VARDBRO_TANDEN_OPERATION(FK_TV_ValidateClaimResponse_v3, FK_TV_ValidateClaim_v3, FK_TV_ValidateClaimRequest_v3)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_ReverseClaim_v2, FK_TV_ReverseClaimRequest_v2)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_SubscriptionDentalCare_v4,
                           FK_TV_SubscriptionDentalCareNotification_v4)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_SubmitClaim_v4, FK_TV_SubmitClaimRequest_v4)
  VARDBRO_TANDEN_OPERATION(FK_TV_ReceiptResponse, FK_TV_PreAssessmentClaim_v4, FK_TV_PreAssessmentClaimRequest_v4)
  VARDBRO_TANDEN_OPERATION(FK_TV_ValidateClaimResponse_v4, FK_TV_ValidateClaim_v4, FK_TV_ValidateClaimRequest_v4)
  VARDBRO_TANDEN_OPERATION(FK_TV_CheckPatientResponse_v4, FK_TV_CheckPatient_v4, FK_TV_CheckPatientRequest_v4)
  VARDBRO_TANDEN_OPERATION(FK_TV_CheckPatientResponse_v5, FK_TV_CheckPatient_v5, FK_TV_CheckPatientRequest_v5)

  std::string FK_TV_GetMessageText(const FK_TV_GetMessageRequest& request) override {
    const TandenOperation& operation = TandenOperationNamed("FK_TV_GetMessage");
    std::optional<std::string> text;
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
    for (pugi::xml_node child = body.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element && detail::LocalName(child.name()) == operation.answerElement) {
        return child;
      }
    }
    return body;
  }

  SoapClient& client_;
  const TandenHosts hosts_;
  const std::string typesNamespace_;
};

#undef VARDBRO_TANDEN_OPERATION

}  // namespace

std::unique_ptr<TandenPortType> OpenTandenPort(SoapClient& client) {
  return std::make_unique<BoundTandenPort>(client, ReadTandenHosts());
}

}  // namespace vardbro::tanden
