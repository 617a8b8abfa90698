#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tanden/port/tanden_port.h"
#include "tanden/testing/sample_filler.h"

// Test support: one request of every operation of the port but GetMessage, in
// the port's order, as a clinic sends them to the simulator, whatever carries
// them there.
namespace vardbro::fksim::testing {

struct OperationCall {
  std::string requestId;
  std::string answerRequestId;
  // The simulator's rules queue an answer to it for the clinic's GetMessage.
  bool queuesAnswer = false;
};

// A request of the type with only its required fields, the request-id and
// (where it has one) the clinic's id set.
template <class Request>
Request ClinicRequest(const std::string& requestId, const std::string& clinic) {
  auto request = tanden::testing::SampleMessage<Request>(tanden::testing::SampleFiller::Extent::RequiredOnly);
  request.request_id = requestId;
  if constexpr (requires { request.clinic_id; }) request.clinic_id = tanden::Decimal(clinic);
  return request;
}

// Sends the requests through `port`, each with the next id of `nextRequestId`.
inline std::vector<OperationCall> CallEveryOperation(tanden::TandenPortType& port, const std::string& clinic,
                                                     const std::function<std::string()>& nextRequestId) {
  using namespace vardbro::tanden;
  std::vector<OperationCall> calls;
  const auto call = [&](auto operation, auto request, bool queues) {
    request.request_id = nextRequestId();
    const auto answer = (port.*operation)(request);
    calls.push_back(OperationCall{request.request_id, answer.request_id, queues});
  };
  const auto make = [&](auto prototype) { return ClinicRequest<decltype(prototype)>("", clinic); };
  auto patient = make(FK_TV_CheckPatientRequest_v3{});
  patient.social_security_number = "195005051234";
  auto attachment = make(FK_TV_SendAttachmentRequest_v2{});
  attachment.end_flag = true;  // the last file of the claim: its answer is queued

  call(&TandenPortType::FK_TV_RegisterPatient, make(FK_TV_RegisterPatientRequest{}), false);
  call(&TandenPortType::FK_TV_TestConnectivity, make(FK_TV_TestConnectivityRequest{}), false);
  call(&TandenPortType::FK_TV_TestRoundTrip, make(FK_TV_TestRoundTripRequest{}), true);
  call(&TandenPortType::FK_TV_SendAttachment_v2, attachment, true);
  call(&TandenPortType::FK_TV_CheckPatient_v3, FK_TV_CheckPatientRequest_v3{patient}, false);
  call(&TandenPortType::FK_TV_PreAssessmentClaim_v3, make(FK_TV_PreAssessmentClaimRequest_v3{}), true);
  call(&TandenPortType::FK_TV_PreAssessmentSTB_v3, make(FK_TV_PreAssessmentSTBRequest_v3{}), true);
  call(&TandenPortType::FK_TV_StatisticalVisit_v3, make(FK_TV_StatisticalVisitRequest_v3{}), false);
  call(&TandenPortType::FK_TV_SubmitClaim_v3, make(FK_TV_SubmitClaimRequest_v3{}), true);
  call(&TandenPortType::FK_TV_SubscriptionDentalCare_v3, make(FK_TV_SubscriptionDentalCareNotification_v3{}), true);
  call(&TandenPortType::FK_TV_ValidateClaim_v3, make(FK_TV_ValidateClaimRequest_v3{}), false);
  call(&TandenPortType::FK_TV_ReverseClaim_v2, make(FK_TV_ReverseClaimRequest_v2{}), true);
  call(&TandenPortType::FK_TV_SubscriptionDentalCare_v4, make(FK_TV_SubscriptionDentalCareNotification_v4{}), true);
  call(&TandenPortType::FK_TV_SubmitClaim_v4, make(FK_TV_SubmitClaimRequest_v4{}), true);
  call(&TandenPortType::FK_TV_PreAssessmentClaim_v4, make(FK_TV_PreAssessmentClaimRequest_v4{}), true);
  call(&TandenPortType::FK_TV_ValidateClaim_v4, make(FK_TV_ValidateClaimRequest_v4{}), false);
  call(&TandenPortType::FK_TV_CheckPatient_v4, FK_TV_CheckPatientRequest_v4{patient}, false);
  call(&TandenPortType::FK_TV_CheckPatient_v5, FK_TV_CheckPatientRequest_v5{patient}, false);
  return calls;
}

// The external names of those operations, in the order they are sent.
inline std::vector<std::string> EveryOperationSent() {
  std::vector<std::string> names;
  for (const tanden::TandenOperation& operation : tanden::kTandenOperations) {
    if (operation.name != "FK_TV_GetMessage") names.emplace_back(operation.externalName);
  }
  return names;
}

}  // namespace vardbro::fksim::testing
