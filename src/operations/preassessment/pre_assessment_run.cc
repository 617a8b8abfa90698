/*
 * Sends pending treatment-plan pre-assessments to FK, one connected organisation slot after
 * another. RunPreAssessments picks the release's request variant through ForRelease, and RunOver
 * builds a single PreAssessmentRun whose SendPending runs once per connected slot. SendPending
 * lists the slot's pending forms, claims each row through SendingClaim, and hands the row to
 * SendForm under the batch-row policy. SendForm reads the form again and builds the request with a
 * journal row. It commits the sent marks in database2 before SendMarkedForm sends it, and counts
 * the form only when the send returns. The sent count and the number of unreachable slots go back
 * to the command.
 */
#include "operations/preassessment/pre_assessment_run.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "db/journal/fk_journal.h"
#include "db/journal/sending_claims.h"
#include "db/odbc/transaction.h"
#include "db/query/database_time.h"
#include "db/sources/treatment_plan_sources.h"
#include "db/writeback/pre_assessment_writes.h"
#include "db/writeback/treatment_plan_writes.h"
#include "operations/claims/claim_variant.h"
#include "operations/exchange/batch_slots.h"
#include "operations/preassessment/marked_form_send.h"
#include "operations/preassessment/pre_assessment_reason.h"
#include "operations/preassessment/resend_journal.h"
#include "operations/request/claim_lookups.h"
#include "operations/request/patient_identity.h"
#include "operations/request/plan_treatment.h"
#include "operations/request/request_header.h"
#include "util/fail_point.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kRunName = "Service_Proc_Pre_Assessment_Claim_Ver2b";

// The exchange is built with this policy, and every row's Run in SendPending uses it too, so both
// carry the run's name.
const FailurePolicy kRowPolicy{.handlerName = std::string(kRunName), .form = FailurePolicy::Form::BatchRow};

template <class Variant>
class PreAssessmentRun {
 public:
  // `owner` is the name the row claims are taken under; RunOver passes kRunName.
  PreAssessmentRun(AgencyExchange& exchange, std::string owner)
      : exchange_(exchange), dm_(exchange.Module()), owner_(std::move(owner)) {}

  // Every pending form of the connected slot.
  void SendPending() {
    SqlQuery& forms = dm_.sources.formsToSend;
    // SendPending runs once per slot on the same query object, so closing it first makes Open read
    // the rows afresh each time.
    forms.Close();
    forms.Open();
    for (forms.First(); !forms.Eof(); forms.Next()) {
      const FormKey key = ReadFormKey(forms);
      SendingClaim claim(dm_, {"PATFHP", key.plan, key.lopnr}, owner_);
      // A row claimed by another run is skipped. The claim object lives to the end of this
      // iteration, so the row stays held through the whole send.
      if (!claim.Held()) continue;
      // The lambda returns Reply::Ok for every row that ends without an exception, including
      // SendForm's early returns where nothing was sent.
      exchange_.Run(kRowPolicy, Reply::None(), [&](Reply&) {
        SendForm(key.plan, key.lopnr);
        return Reply::Ok();
      });
    }
    forms.Close();
  }

  int Sent() const { return sent_; }

 private:
  // One form, read again now that this run holds it: another run may have
  // sent it since the list was read.
  void SendForm(int32_t plan, int32_t lopnr) {
    const std::optional<PreAssessmentForm> form = ReadCurrentPreAssessmentForm(dm_);
    // A missing or already-sent form gets no request and no journal row, and sent_ is unchanged.
    if (!form || form->sent) return;

    const PlanRows rows = ReadPreAssessmentRows(dm_, plan);
    // Nothing is written here, so a form without treatment rows stays pending and is logged again
    // on every run.
    if (rows.lines.empty()) {
      dm_.LogError(std::string(kRunName) + ": the pre-assessment " + std::to_string(plan) + "/" +
                       std::to_string(lopnr) + " has no treatments to send",
                   "GeneralError_");
      return;
    }
    const PlanHead& head = rows.head;
    typename Variant::PreAssessmentRequest request;
    SetRequestDefaults(request, exchange_.ProgramVersion(), false);
    SetRequestHeader(request, head.orgnr, head.levnr1, head.vardgivare, head.klinikchef);
    // The plan and lopnr are joined without a separator: plan 6001, lopnr 1 gives "60011".
    request.externalId = std::to_string(plan) + std::to_string(lopnr);
    GetSSNAll(head.patientKey, request);
    const std::vector<std::pair<int32_t, int32_t>> itemIds = FillTreatments(rows.lines, request);
    request.reason = PreAssessmentReason(form->fritext);

    // The journal row is taken before the empty check, so even a form with nothing payable has a
    // row that records why it was closed.
    const int32_t journal = JournalForSending(exchange_, request, form->fklopnr, head.kliniknr);
    if (request.treatment.empty()) {
      // FK takes no pre-assessment without a treatment; the form is closed
      // as not approved, and the journal says why.
      Transaction write(dm_.database2);
      // The journal text and the not-approved mark are committed together, so neither is written
      // without the other.
      UpdateJournalRowAfterSend(
          dm_, journal, "ERROR: Förhandsprövningen har ingen behandling som Försäkringskassan ersätter", "", 0, "");
      MarkFormsNotApproved(dm_.WriteBack(), plan, journal);
      write.Commit();
      return;
    }
    // Marked as sent under the journal row before it goes: a run that dies
    // or times out after FK's receipt leaves the form sent, not pending for
    // the next run to send again under a new request-id.
    Transaction mark(dm_.database2);
    // Every collected treatment row gets its item-id written, including -1 for rows that were not
    // sent.
    for (const auto& [uniknr, itemId] : itemIds) SetPlanTherapyItemId(dm_.WriteBack(), itemId, uniknr);
    MarkFormsSent(dm_.WriteBack(), plan, journal);
    mark.Commit();

    SendMarkedForm(dm_,
                   {.runName = kRunName,
                    .what = "the pre-assessment " + std::to_string(plan) + "/" + std::to_string(lopnr),
                    .journal = journal,
                    .requestId = request.requestId,
                    .closeRefused = [&] { return CloseRefusedForms(dm_.WriteBack(), plan, journal); },
                    .markNotSent = [&] { return MarkFormsNotSent(dm_.WriteBack(), plan, journal); }},
                   [&] { Variant::SendPreAssessment(exchange_.Port(), request); });
    // This point lies after FK has the form and before it is counted, that is, when the marks
    // committed above must already hold.
    FailPoint("pre-assessment-received");
    ++sent_;
  }

  // The form's treatments, and for each treatment row its item-id (-1: not
  // sent, no price or no agency code). Rows FK pays nothing for are left out.
  std::vector<std::pair<int32_t, int32_t>> FillTreatments(const std::vector<PlanLine>& lines,
                                                          typename Variant::PreAssessmentRequest& request) {
    std::vector<std::pair<int32_t, int32_t>> itemIds;
    // Read once per call from the module's clock. Undated lines are priced, and their undated rows
    // dated, on this day.
    const DateTimeValue today = DatabaseToday(dm_.ModuleClock());
    for (size_t index = 0; index < lines.size(); ++index) {
      const PlanLine& line = lines[index];
      const int32_t uniknr = line.uniknr;
      // A treatment's rows come one per tooth, surface or jaw; its first row,
      // without a tooth, stands for the treatment as a whole only when no
      // row of it follows.
      const bool first = index == 0 || lines[index - 1].uniknr != uniknr;
      const bool followed = index + 1 < lines.size() && lines[index + 1].uniknr == uniknr;
      // Example: rows of uniknr 5 (no tooth), 5 (tooth 16), 5 (tooth 17) yield only the two tooth
      // rows. A lone uniknr-7 row without a tooth is kept. A skipped row gets no entry in the
      // returned item-ids.
      if (first && followed && Trim(line.place.toothName).empty()) continue;
      // An FK amount present but zero or negative drops the row entirely; an absent amount does
      // not.
      if (line.fkAmount && line.fkAmount->units <= 0) continue;
      const DateTimeValue date = line.visitDate.value_or(today);
      const std::optional<PlanPrice> price = ReadPlanPrice(dm_, uniknr, line.kliniknr, date);
      int32_t itemId = -1;
      if (price) {
        // ownPrice and subsidy are the two flags that decide whether the row is sent at all; with
        // neither flag set, or without an FK code, the row keeps -1.
        const auto [ownPrice, subsidy] = PriceBasisOf(line, *price);
        if ((ownPrice || subsidy) && !Trim(price->fkCode).empty()) {
          FillPlanTreatment(
              lookups_, line, *price, request,
              PlanElementOptions{
                  .wholePlanPass = false, .ownPrice = ownPrice, .checkAlternative = false, .dateOfUndatedRow = today});
          // The item-id is the treatment count after filling. When each call adds one element, the
          // first treatment sent gets 1, the second 2.
          itemId = static_cast<int32_t>(request.treatment.size());
        }
      }
      itemIds.emplace_back(uniknr, itemId);
    }
    return itemIds;
  }

  AgencyExchange& exchange_;
  DataModule& dm_;
  DatabaseClaimLookups lookups_{dm_};
  const std::string owner_;
  int sent_ = 0;
};

template <class Variant>
int RunOver(AgencyExchange& exchange, int& sent) {
  // One run object serves every slot, so sent_ totals the forms of all slots.
  PreAssessmentRun<Variant> run(exchange, std::string(kRunName));
  // The slot filter accepts every slot. The result is the number of slots whose database could not
  // be reached.
  const int unreachable = ForEachConnectedSlot(
      exchange, kRunName, [](const OrganisationSlot&) { return true; },
      [&](const OrganisationSlot&) { run.SendPending(); });
  sent = run.Sent();
  return unreachable;
}

}  // namespace

int RunPreAssessments(const AgencyServices& services, CommandContext& context) {
  EventReporting& reporting = services.owner.reporting;
  try {
    AgencyExchange exchange(services, context, kRowPolicy);
    int sent = 0;
    // A release without a pre-assessment variant throws here; the catch below logs it and the
    // function returns 0.
    const int unreachable = ForRelease(
        services.fkRelease(), [&]<class Variant>() { return RunOver<Variant>(exchange, sent); },
        [&]() -> int {
          throw std::runtime_error("FK release " + std::to_string(services.fkRelease()) + " has no pre-assessment");
        });
    // Logged even when nothing was sent, for example "Överfört 0 FHP till FK".
    reporting.LogError("Överfört " + std::to_string(sent) + " FHP till FK", "Information_", 3);
    return unreachable;
  } catch (const std::exception& error) {
    reporting.LogError(std::string("Error in Service_Proc_Pre_Assessment_Claim_Ver3: ") + error.what(), "GeneralError_",
                       0);
    // After any error the count of unreachable slots is 0, so the command answers with no reply
    // line.
    return 0;
  }
}

Reply PreAssessmentClaimCommand(const AgencyServices& services, CommandRequest& request) {
  const int unreachable = RunPreAssessments(services, request.context);
  // Only unreachable slots make an error reply; forms that failed one by one do not.
  if (unreachable > 0) {
    return Reply::Error("Det gick inte att ansluta till databasen för " + std::to_string(unreachable) +
                        " organisation(er); se GeneralError_-loggen.");
  }
  return Reply::None();
}

}  // namespace vardbro
