#pragma once

#include <string_view>

#include "tanden/model/elements.h"
#include "tanden/port/tanden_port.h"

// The two message variants of the claim and pre-assessment requests. A handler is written once,
// over a variant; the FK release read at the start of the command picks
// which one runs (4: v3, 5: v4), so a v3 message is never built under
// release 5.
namespace vardbro {

struct ClaimV3 {
  using ValidateRequest = tanden::ValidateClaimRequestV3;
  using SubmitRequest = tanden::SubmitClaimRequestV3;
  using ValidateAnswer = tanden::ValidateClaimResponseV3;
  using PreAssessmentRequest = tanden::PreAssessmentClaimRequestV3;
  static constexpr int kRelease = 4;
  static constexpr std::string_view kBasketValidationHandler = "Proc_Validate_Claim_Done_Treatment3";

  static ValidateAnswer Validate(tanden::TandenPortType& port, const ValidateRequest& request) {
    return port.ValidateClaimV3(request);
  }
  static void Submit(tanden::TandenPortType& port, const SubmitRequest& request) { port.SubmitClaimV3(request); }
  static void SendPreAssessment(tanden::TandenPortType& port, const PreAssessmentRequest& request) {
    port.PreAssessmentClaimV3(request);
  }
};

struct ClaimV4 {
  using ValidateRequest = tanden::ValidateClaimRequestV4;
  using SubmitRequest = tanden::SubmitClaimRequestV4;
  using ValidateAnswer = tanden::ValidateClaimResponseV4;
  using PreAssessmentRequest = tanden::PreAssessmentClaimRequestV4;
  static constexpr int kRelease = 5;
  static constexpr std::string_view kBasketValidationHandler = "Proc_Validate_Claim_Done_Treatment4";

  static ValidateAnswer Validate(tanden::TandenPortType& port, const ValidateRequest& request) {
    return port.ValidateClaimV4(request);
  }
  static void Submit(tanden::TandenPortType& port, const SubmitRequest& request) { port.SubmitClaimV4(request); }
  static void SendPreAssessment(tanden::TandenPortType& port, const PreAssessmentRequest& request) {
    port.PreAssessmentClaimV4(request);
  }
};

// Runs `run<ClaimV3>()` under release 4 and `run<ClaimV4>()` under release 5;
// `otherRelease` under any other.
template <class Run, class Other>
auto ForRelease(int release, Run&& run, Other&& otherRelease) {
  switch (release) {
    case ClaimV3::kRelease:
      return run.template operator()<ClaimV3>();
    case ClaimV4::kRelease:
      return run.template operator()<ClaimV4>();
    default:
      return otherRelease();
  }
}

}  // namespace vardbro
