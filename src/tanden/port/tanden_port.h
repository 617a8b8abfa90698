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

  virtual FK_TV_RegisterPatientResponse FK_TV_RegisterPatient(const FK_TV_RegisterPatientRequest& request) = 0;
  virtual FK_TV_GetMessageResponse FK_TV_GetMessage(const FK_TV_GetMessageRequest& request) = 0;
  // The same exchange, with FK's answer element given back unread as XML
  // text (StandaloneElementText): FK drops a queued answer once it has
  // delivered it, so a caller that must never lose one keeps the text before
  // reading it. A Body without the answer element gives the Body's own text.
  virtual std::string FK_TV_GetMessageText(const FK_TV_GetMessageRequest& request) = 0;
  virtual FK_TV_TestConnectivityResponse FK_TV_TestConnectivity(const FK_TV_TestConnectivityRequest& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_TestRoundTrip(const FK_TV_TestRoundTripRequest& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_SendAttachment_v2(const FK_TV_SendAttachmentRequest_v2& request) = 0;
  virtual FK_TV_CheckPatientResponse_v3 FK_TV_CheckPatient_v3(const FK_TV_CheckPatientRequest_v3& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_PreAssessmentClaim_v3(const FK_TV_PreAssessmentClaimRequest_v3& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_PreAssessmentSTB_v3(const FK_TV_PreAssessmentSTBRequest_v3& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_StatisticalVisit_v3(const FK_TV_StatisticalVisitRequest_v3& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_SubmitClaim_v3(const FK_TV_SubmitClaimRequest_v3& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_SubscriptionDentalCare_v3(
      const FK_TV_SubscriptionDentalCareNotification_v3& request) = 0;
  virtual FK_TV_ValidateClaimResponse_v3 FK_TV_ValidateClaim_v3(const FK_TV_ValidateClaimRequest_v3& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_ReverseClaim_v2(const FK_TV_ReverseClaimRequest_v2& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_SubscriptionDentalCare_v4(
      const FK_TV_SubscriptionDentalCareNotification_v4& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_SubmitClaim_v4(const FK_TV_SubmitClaimRequest_v4& request) = 0;
  virtual FK_TV_ReceiptResponse FK_TV_PreAssessmentClaim_v4(const FK_TV_PreAssessmentClaimRequest_v4& request) = 0;
  virtual FK_TV_ValidateClaimResponse_v4 FK_TV_ValidateClaim_v4(const FK_TV_ValidateClaimRequest_v4& request) = 0;
  virtual FK_TV_CheckPatientResponse_v4 FK_TV_CheckPatient_v4(const FK_TV_CheckPatientRequest_v4& request) = 0;
  virtual FK_TV_CheckPatientResponse_v5 FK_TV_CheckPatient_v5(const FK_TV_CheckPatientRequest_v5& request) = 0;
};

// The port bound to a data module's SOAP client, with the agency hosts read
// from the registry now (ReadTandenHosts). The client belongs to the data
// module and must outlive the port.
std::unique_ptr<TandenPortType> OpenTandenPort(SoapClient& client);

}  // namespace vardbro::tanden
