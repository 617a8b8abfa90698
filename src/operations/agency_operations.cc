/*
 * Connects the agency operations to the command dispatcher. Each registration pairs an Operation
 * value with a handler of the shape Reply(const AgencyServices&, CommandRequest&). The handler is
 * wrapped so that the dispatcher can call it with only the request.
 */
#include "operations/agency_operations.h"

#include "operations/attachments/send_attachment.h"
#include "operations/claims/basket_submission.h"
#include "operations/claims/basket_validation.h"
#include "operations/claims/cash_desk_validation.h"
#include "operations/claims/claim_reversal.h"
#include "operations/connectivity/connectivity_tests.h"
#include "operations/patient/check_patient_command.h"
#include "operations/patient/patient_list_import.h"
#include "operations/patient/patient_registration.h"
#include "operations/plan/treatment_plan_validation.h"
#include "operations/preassessment/pre_assessment_run.h"

namespace vardbro {

void RegisterAgencyOperations(CommandHandlers& handlers, const AgencyServices& services) {
  // The wrapper holds a reference to services, not a copy. A handler that runs after services is
  // gone reads freed memory.
  const auto bind = [&services](Reply (*handler)(const AgencyServices&, CommandRequest&)) {
    return [&services, handler](CommandRequest& request) { return handler(services, request); };
  };
  handlers.Register(Operation::ValidateClaimDoneTreatment, bind(ValidateClaimDoneTreatment));
  handlers.Register(Operation::SubmitClaimKundkorg, bind(SubmitClaimKundkorg));
  handlers.Register(Operation::KassaValidateClaim, bind(KassaValidateClaim));
  handlers.Register(Operation::ValidateTreatmentPlan, bind(ValidateTreatmentPlan));
  handlers.Register(Operation::CheckPatient, bind(CheckPatientCommand));
  handlers.Register(Operation::RegisterPatient, bind(RegisterPatientCommand));
  handlers.Register(Operation::ReadVemla, bind(ReadVemlaCommand));
  handlers.Register(Operation::Roundtrip, bind(Roundtrip));
  // The connectivity test is served by CheckConnection2, not by a handler of its own name.
  handlers.Register(Operation::ConnectivityTest, bind(CheckConnection2));
  handlers.Register(Operation::PreAssessmentClaim, bind(PreAssessmentClaimCommand));
  handlers.Register(Operation::ReverseClaim, bind(ReverseClaim));
  handlers.Register(Operation::SendAttachment, bind(SendAttachmentCommand));
}

}  // namespace vardbro
