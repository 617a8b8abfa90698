#pragma once

#include <memory>

#include "tanden/model/elements.h"
#include "tanden/port/soap_client.h"

namespace vardbro::tanden {

// The TANDEN service: each operation sends one request and returns FK's
// answer, or throws (a SOAP fault as the transport raises it, a
// TandenMessageError for a request that cannot be written or an answer that
// cannot be read).
class TandenPortType {
 public:
  virtual ~TandenPortType() = default;

  virtual RegisterPatientResponse RegisterPatient(const RegisterPatientRequest& request) = 0;
  virtual GetMessageResponse GetMessage(const GetMessageRequest& request) = 0;
  // The same exchange, with FK's answer element given back unread as XML
  // text (StandaloneElementText): FK drops a queued answer once it has
  // delivered it, so a caller that must never lose one keeps the text before
  // reading it. A Body without the answer element gives the Body's own text.
  virtual std::string GetMessageText(const GetMessageRequest& request) = 0;
  virtual TestConnectivityResponse TestConnectivity(const TestConnectivityRequest& request) = 0;
  virtual ReceiptResponse TestRoundTrip(const TestRoundTripRequest& request) = 0;
  virtual ReceiptResponse SendAttachmentV2(const SendAttachmentRequestV2& request) = 0;
  virtual CheckPatientResponseV3 CheckPatientV3(const CheckPatientRequestV3& request) = 0;
  virtual ReceiptResponse PreAssessmentClaimV3(const PreAssessmentClaimRequestV3& request) = 0;
  virtual ReceiptResponse PreAssessmentStbV3(const PreAssessmentStbRequestV3& request) = 0;
  virtual ReceiptResponse StatisticalVisitV3(const StatisticalVisitRequestV3& request) = 0;
  virtual ReceiptResponse SubmitClaimV3(const SubmitClaimRequestV3& request) = 0;
  virtual ReceiptResponse SubscriptionDentalCareV3(const SubscriptionDentalCareNotificationV3& request) = 0;
  virtual ValidateClaimResponseV3 ValidateClaimV3(const ValidateClaimRequestV3& request) = 0;
  virtual ReceiptResponse ReverseClaimV2(const ReverseClaimRequestV2& request) = 0;
  virtual ReceiptResponse SubscriptionDentalCareV4(const SubscriptionDentalCareNotificationV4& request) = 0;
  virtual ReceiptResponse SubmitClaimV4(const SubmitClaimRequestV4& request) = 0;
  virtual ReceiptResponse PreAssessmentClaimV4(const PreAssessmentClaimRequestV4& request) = 0;
  virtual ValidateClaimResponseV4 ValidateClaimV4(const ValidateClaimRequestV4& request) = 0;
  virtual CheckPatientResponseV4 CheckPatientV4(const CheckPatientRequestV4& request) = 0;
  virtual CheckPatientResponseV5 CheckPatientV5(const CheckPatientRequestV5& request) = 0;
};

// The port bound to a data module's SOAP client, with the agency hosts read
// from the registry now (ReadTandenHosts). The client belongs to the data
// module and must outlive the port.
std::unique_ptr<TandenPortType> OpenTandenPort(SoapClient& client);

}  // namespace vardbro::tanden
