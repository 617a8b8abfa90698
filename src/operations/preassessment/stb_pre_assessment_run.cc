/*
 * Sends pending special-dental-care applications to FK for every connected slot.
 * RunStbPreAssessments reads each slot's stbApplicationsToSend rows, claims each one under
 * PATFHPSTB, and calls SendApplication inside exchange.Run. SendApplication checks that the row is
 * still pending and builds a v3 request with a journal row. It commits the sent mark in database2
 * and then sends through SendMarkedForm. The undo functions either close a refused application or
 * make it pending again. The total sent is logged at the end, and errors are logged, not rethrown.
 */
#include "operations/preassessment/stb_pre_assessment_run.h"

#include <string>

#include "db/journal/sending_claims.h"
#include "db/odbc/transaction.h"
#include "db/sources/treatment_plan_sources.h"
#include "db/writeback/pre_assessment_writes.h"
#include "operations/exchange/batch_slots.h"
#include "operations/preassessment/marked_form_send.h"
#include "operations/preassessment/resend_journal.h"
#include "operations/request/patient_identity.h"
#include "operations/request/request_header.h"

namespace vardbro {

namespace {

constexpr std::string_view kRunName = "Service_Proc_Pre_AssessmentSTB_Claim_Ver3";

const FailurePolicy kRowPolicy{.handlerName = std::string(kRunName), .form = FailurePolicy::Form::BatchRow};

// The current row of stbApplicationsToSend, once this run holds it.
bool SendApplication(AgencyExchange& exchange, const StbApplication& application) {
  DataModule& dm = exchange.Module();
  // Named copies, not a structured binding: the lambdas below capture them.
  const int32_t plan = application.key.plan;
  const int32_t lopnr = application.key.lopnr;
  // A false return keeps the row out of the sent count.
  if (!StbApplicationIsPending(dm, plan, lopnr)) return false;  // another run sent it since the list was read

  tanden::PreAssessmentStbRequestV3 request;
  SetRequestDefaults(request, exchange.ProgramVersion(), false);
  SetRequestHeader(request, application.orgnr, application.levnr1, application.klinikchef);
  // Plan and lopnr are joined as in a pre-assessment: 6001 and 1 give "60011".
  request.externalId = std::to_string(plan) + std::to_string(lopnr);
  GetSSNAll(application.patientKey, request);
  request.stbCause = tanden::Decimal(application.kod);
  const int32_t journal = JournalForSending(exchange, request, application.fklopnr, application.kliniknr);
  // Marked as sent under the journal row before it goes, as a pre-assessment
  // is: a run that dies or times out after FK's receipt does not let the
  // next run send it again.
  Transaction mark(dm.database2);
  MarkStbApplicationSent(dm.WriteBack(), plan, lopnr, journal, false);
  mark.Commit();
  SendMarkedForm(dm,
                 {.runName = kRunName,
                  .what = "the special-dental-care application " + std::to_string(plan) + "/" + std::to_string(lopnr),
                  .journal = journal,
                  .requestId = request.requestId,
                  .closeRefused = [&] { return CloseRefusedStbApplication(dm.WriteBack(), plan, lopnr, journal); },
                  .markNotSent = [&] { return MarkStbApplicationNotSent(dm.WriteBack(), plan, lopnr, journal); }},
                 [&] { exchange.Port().PreAssessmentStbV3(request); });
  // Reached only when the send returned; SendMarkedForm passes a failure on, so a failed row is
  // not counted.
  return true;
}

}  // namespace

void RunStbPreAssessments(const AgencyServices& services) {
  EventReporting& reporting = services.owner.reporting;
  try {
    // No command starts this run, so the exchange gets an empty context of its own.
    CommandContext context;
    AgencyExchange exchange(services, context, kRowPolicy);
    DataModule& dm = exchange.Module();
    int sent = 0;
    ForEachConnectedSlot(
        exchange, kRunName, [](const OrganisationSlot&) { return true; },
        [&](const OrganisationSlot&) {
          SqlQuery& rows = dm.sources.stbApplicationsToSend;
          rows.Close();
          rows.Open();
          for (rows.First(); !rows.Eof(); rows.Next()) {
            const FormKey key = ReadFormKey(rows);
            // Claims are held under the run's name; a row another run holds is skipped and stays
            // held by that run through its send.
            SendingClaim claim(dm, {"PATFHPSTB", key.plan, key.lopnr}, std::string(kRunName));
            if (!claim.Held()) continue;
            exchange.Run(Reply::None(), [&](Reply&) {
              // ReadStbApplication reads the query's current row, which is the row just claimed.
              if (SendApplication(exchange, ReadStbApplication(rows))) ++sent;
              return Reply::Ok();
            });
          }
          rows.Close();
        });
    reporting.LogError("Överfört " + std::to_string(sent) + " FHPSTB till FK", "Information_", 3);
  } catch (const std::exception& error) {
    // Errors are logged and swallowed, and the count line is then not logged.
    reporting.LogError(std::string("Error in Service_Proc_Pre_AssessmentSTB_Claim_Ver3: ") + error.what(),
                       "GeneralError_", 0);
  }
}

}  // namespace vardbro
