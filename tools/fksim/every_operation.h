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
  request.requestId = requestId;
  if constexpr (requires { request.clinicId; }) request.clinicId = tanden::Decimal(clinic);
  return request;
}

// Sends the requests through `port`, each with the next id of `nextRequestId`.
inline std::vector<OperationCall> CallEveryOperation(tanden::TandenPortType& port, const std::string& clinic,
                                                     const std::function<std::string()>& nextRequestId) {
  using namespace vardbro::tanden;
  std::vector<OperationCall> calls;
  const auto call = [&](auto operation, auto request, bool queues) {
    request.requestId = nextRequestId();
    const auto answer = (port.*operation)(request);
    calls.push_back(OperationCall{request.requestId, answer.requestId, queues});
  };
  const auto make = [&](auto prototype) { return ClinicRequest<decltype(prototype)>("", clinic); };
  auto patient = make(CheckPatientRequestV3{});
  patient.socialSecurityNumber = "195005051234";
  auto attachment = make(SendAttachmentRequestV2{});
  attachment.endFlag = true;  // the last file of the claim: its answer is queued

  call(&TandenPortType::RegisterPatient, make(RegisterPatientRequest{}), false);
  call(&TandenPortType::TestConnectivity, make(TestConnectivityRequest{}), false);
  call(&TandenPortType::TestRoundTrip, make(TestRoundTripRequest{}), true);
  call(&TandenPortType::SendAttachmentV2, attachment, true);
  call(&TandenPortType::CheckPatientV3, CheckPatientRequestV3{patient}, false);
  call(&TandenPortType::PreAssessmentClaimV3, make(PreAssessmentClaimRequestV3{}), true);
  call(&TandenPortType::PreAssessmentStbV3, make(PreAssessmentStbRequestV3{}), true);
  call(&TandenPortType::StatisticalVisitV3, make(StatisticalVisitRequestV3{}), false);
  call(&TandenPortType::SubmitClaimV3, make(SubmitClaimRequestV3{}), true);
  call(&TandenPortType::SubscriptionDentalCareV3, make(SubscriptionDentalCareNotificationV3{}), true);
  call(&TandenPortType::ValidateClaimV3, make(ValidateClaimRequestV3{}), false);
  call(&TandenPortType::ReverseClaimV2, make(ReverseClaimRequestV2{}), true);
  call(&TandenPortType::SubscriptionDentalCareV4, make(SubscriptionDentalCareNotificationV4{}), true);
  call(&TandenPortType::SubmitClaimV4, make(SubmitClaimRequestV4{}), true);
  call(&TandenPortType::PreAssessmentClaimV4, make(PreAssessmentClaimRequestV4{}), true);
  call(&TandenPortType::ValidateClaimV4, make(ValidateClaimRequestV4{}), false);
  call(&TandenPortType::CheckPatientV4, CheckPatientRequestV4{patient}, false);
  call(&TandenPortType::CheckPatientV5, CheckPatientRequestV5{patient}, false);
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
