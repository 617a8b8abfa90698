/*
 * Validates a treatment plan with FK and writes the answers on the plan, its visits and its
 * therapies. PlanValidation::Run connects and opens the plan's visit dates. It then sends one
 * request per pass: the whole plan first when some treatment is undated, then each dated visit.
 * Each pass reads its rows, checks the clinic and fills header, identity, cheque usage and
 * treatments; Send then writes the journal row, FK's answer and its remarks. The reply and the
 * approval state carry across passes, and WritePlanResult settles a fully dated plan.
 * ValidateTreatmentPlan picks the request variant from the FK release.
 */
#include "operations/plan/treatment_plan_validation.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/journal/fk_journal.h"
#include "db/odbc/transaction.h"
#include "db/query/field_value.h"
#include "db/sources/treatment_plan_sources.h"
#include "db/writeback/treatment_plan_writes.h"
#include "operations/claims/claim_variant.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/request/patient_identity.h"
#include "operations/request/plan_treatment.h"
#include "operations/request/request_header.h"
#include "operations/request/result_texts.h"
#include "operations/request/treatment_once.h"
#include "operations/request/usage_fields.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The reason sent with each request's claim reference. The reference is patient number then plan
// number as text, so "123" and "45" give "12345".
constexpr std::string_view kPlanLateReason = "Detta är endast en terapiplanering";

DateTimeValue Day(int year, int month, int day) { return DateTimeValue{{year, month, day, 0, 0, 0}, 0}; }

// One request: the whole plan, or one dated visit.
struct Pass {
  // A whole-plan pass spans 2008-01-01 to 2050-01-01, while a visit pass has from and to both set
  // to the visit's date.
  bool wholePlan = false;
  DateTimeValue from;
  DateTimeValue to;
};

// The plan's validation, pass by pass, with what the command keeps between
// the passes.
template <class Variant>
class PlanValidation {
 public:
  PlanValidation(AgencyExchange& exchange, Reply& reply) : exchange_(exchange), dm_(exchange.Module()), reply_(reply) {
    const CommandParameters& parameters = exchange.Parameters();
    terapiplannr_ = parameters.Value("terapiplannr");
    regnr_ = parameters.Value("regnr");
    patientnr_ = parameters.Value("patientnr");
    // plan_ stays 0 when terapiplannr is not an integer.
    plan_ = ParseInteger(terapiplannr_).value_or(0);
  }

  Reply Run() {
    if (Stop stop = exchange_.Connect()) return *stop;
    OpenPlanVisitDates(dm_, terapiplannr_, regnr_, patientnr_);
    if (dm_.sources.planVisitDates.IsEmpty()) {
      // Nothing was validated, so nothing is written on the plan.
      reply_ = Reply::Error("Antingen ska inga terapier ha tillfälle valt eller så skall alla terapier ha det");
      return reply_;
    }
    allDated_ = AllPlanVisitsHaveDates(dm_);
    // A stop in any pass ends the loop, and the plan result is then not written.
    for (const Pass& pass : Passes()) {
      if (Stop stop = Validate(pass)) return Finished(*stop);
    }
    WritePlanResult();
    return Finished(reply_);
  }

 private:
  // A plan with undated treatments is validated as a whole first; its dated
  // visits follow one by one (the undated ones were in the whole).
  std::vector<Pass> Passes() {
    std::vector<Pass> passes;
    // For example, a plan with undated treatments and two dated visits gives three passes: the
    // whole plan, then each visit.
    if (!allDated_) passes.push_back({true, Day(2008, 1, 1), Day(2050, 1, 1)});
    for (const DateTimeValue& date : PlanVisitDates(dm_)) passes.push_back({false, date, date});
    return passes;
  }

  static Reply Finished(Reply reply) {
    // A reply without "ERROR:" becomes a plain OK, so texts gathered across passes are only
    // returned when they hold an error.
    if (!Contains(reply.WireText(), "ERROR:")) return Reply::Ok(" ");
    return reply;
  }

  // One request. A stop ends the command (a clinic check, the cheque usage).
  Stop Validate(const Pass& pass) {
    const PlanRows rows = ReadPlanVisitRows(dm_, pass.from, pass.to, terapiplannr_, regnr_, patientnr_);
    // A pass without rows sends nothing and the next pass still runs.
    if (rows.lines.empty()) return std::nullopt;
    const PlanHead& head = rows.head;
    ClinicRecord clinic;
    if (Stop stop = exchange_.CheckClinic(head.kliniknr, clinic)) return stop;

    typename Variant::ValidateRequest request;
    SetRequestDefaults(request, exchange_.ProgramVersion(), false);
    SetRequestHeader(request, clinic.organisationNumber, head.levnr1, head.vardgivare, clinic.headOfClinic);
    SetClaimReference(request, std::string(kPlanLateReason), patientnr_ + terapiplannr_);
    exchange_.Track(request);
    GetSSNAll(head.patientKey, request);
    GetHighcostReset(lookups_, head.usage, request);
    // chequesClaimed_ lives across passes, so what one pass records about cheques is seen by the
    // next.
    const StepResult usage = AddChequeUsage(lookups_, head.usage, request, chequesClaimed_);
    if (!usage.ok) {
      reply_ = usage.reply;
      return reply_;
    }

    std::vector<std::string> sent;
    // A refused pass, or one with no element to send, has its work rolled back and sends no
    // request. The reply keeps its error while the next pass still runs.
    if (!FillTreatments(request, pass, rows.lines, sent) || sent.empty()) {
      RollBackPass();
      return std::nullopt;
    }
    Send(request, pass, head.tillfallenr, sent);
    return std::nullopt;
  }

  // The pass's treatment elements; false when a row refuses the pass (the
  // reply then says why). `sent` gets the therapy of each element in order.
  bool FillTreatments(typename Variant::ValidateRequest& request, const Pass& pass, const std::vector<PlanLine>& lines,
                      std::vector<std::string>& sent) {
    TreatmentOnce once;
    for (const PlanLine& line : lines) {
      // Each uniknr and place is taken only once per pass.
      if (!once.First(line.uniknr, line.place)) continue;
      // Lines whose FK amount has zero or fewer units are left out; a line without an FK amount is
      // kept.
      if (line.fkAmount && line.fkAmount->units <= 0) continue;
      // The visit date is preferred, then the plan date, else a default value.
      const DateTimeValue date = line.visitDate ? *line.visitDate : line.planDate.value_or(DateTimeValue{});
      const std::optional<PlanPrice> price = ReadPlanPrice(dm_, line.uniknr, line.kliniknr, date);
      if (!price) continue;
      if (!price->hasSubsidyList && !price->hasOwnList) continue;
      const std::string code(Trim(price->fkCode));
      if (code.empty()) continue;

      const auto [ownPrice, subsidy] = PriceBasisOf(line, *price);
      if (Trim(line.diagnosis).empty()) {
        reply_ = Reply::Error("Diagnoskod måste väljas för att terapin " + code +
                              " skall kunna skickas till Försäkringskassan!");
        return false;
      }
      if (!ownPrice && !subsidy) {
        reply_ = Reply::Error("Kontrollera att Subventionslista är vald");
        return false;
      }
      const PlanElementOptions options{.wholePlanPass = pass.wholePlan, .ownPrice = ownPrice, .checkAlternative = true};
      if (FillPlanTreatment(lookups_, line, *price, request, options) == PlanElementResult::WrongAlternative) {
        reply_ = Reply::Error("Diagnoskod för den alternativa terapin " + code + " är felaktig");
        return false;
      }
      // sent[i] is the therapy of element i + 1, which WriteItemRemarks relies on to map FK's item
      // ids back to therapies.
      sent.push_back(line.uniknrText);
    }
    return true;
  }

  // FK's amount; one that is no amount fails the command rather than
  // counting as nothing.
  static Currency AmountOf(const std::string& text) {
    const std::optional<Currency> amount = ParseCurrency(text);
    if (!amount) throw std::invalid_argument("Försäkringskassans belopp \"" + text + "\" är inget belopp");
    return *amount;
  }

  void RollBackPass() { exchange_.RollBackWork(); }

  void Send(const typename Variant::ValidateRequest& request, const Pass& pass, int32_t tillfallenr,
            const std::vector<std::string>& sent) {
    // lastJournal_ keeps the latest journal so WritePlanResult can name it on the plan.
    const int32_t journal = exchange_.OpenJournal(request, false, 0);
    lastJournal_ = journal;
    if (allDated_) {
      // The visit is marked sent and committed before the send, so the mark stays even if the send
      // then fails.
      Transaction visitSent(dm_.database2);
      MarkVisitSent(dm_.WriteBack(), journal, tillfallenr, plan_);
      visitSent.Commit();
    }
    const auto answer = Variant::Validate(exchange_.Port(), request);
    lastPreAssessmentFlag_ = answer.preAssessmentFlag;
    const std::string amount = answer.claimAmount ? answer.claimAmount->Text() : std::string();

    Transaction write(dm_.database2);
    // Once any pass has a denial, allApproved_ stays false, so each later pass also takes this
    // branch even when FK approves it.
    if (AnyItemDenied(answer) || !allApproved_) {
      // The current text is kept but the reply is turned into an error.
      if (!reply_.Failed()) reply_ = Reply::Error(reply_.Text());
      allApproved_ = false;
      // In a plan with undated treatments the pre-assessment flag is the
      // whole plan's, given by its first pass; a single visit's answer must
      // not take it away.
      const bool passOwnsTheFlag = allDated_ || pass.wholePlan;
      UpdatePlan(dm_.WriteBack(), {.terapiplannr = plan_,
                                   .fklopnr = journal,
                                   .claimAmount = "",
                                   .approvedToday = false,
                                   .fhpFlag = passOwnsTheFlag ? ClearedWhen(answer.preAssessmentFlag) : std::nullopt});
      if (allDated_) WriteVisitAnswer(dm_.WriteBack(), journal, tillfallenr, "0", false);
    } else if (allDated_) {
      // Approved visit amounts add up, so 500 and 300 give 800, which WritePlanResult writes on
      // the plan.
      if (!amount.empty()) total_.units += AmountOf(amount).units;
      WriteVisitAnswer(dm_.WriteBack(), journal, tillfallenr, amount, true);
    } else if (pass.wholePlan) {
      UpdatePlan(dm_.WriteBack(), {.terapiplannr = plan_,
                                   .fklopnr = journal,
                                   .claimAmount = amount,
                                   .approvedToday = true,
                                   .fhpFlag = answer.preAssessmentFlag ? "T" : "F"});
    }
    // Every sent therapy is approved first, and the remarks below then withdraw approval item by
    // item, so this order matters.
    ApprovePlanTherapies(dm_.WriteBack(), plan_, sent);
    const bool remarks = WriteItemRemarks(answer, journal, sent);
    if (!remarks && answer.claimAmount) {
      UpdateJournalRowAfterSend(dm_, journal, "OK: Försäkringskassan ersätter " + amount, "", 0, "");
    }
    write.Commit();
  }

  // FK's remark on each item it did not simply accept: the reply lists them
  // and the treatment that was that item is not approved. True when there
  // was any.
  template <class Answer>
  bool WriteItemRemarks(const Answer& answer, int32_t journal, const std::vector<std::string>& sent) {
    bool any = false;
    for (const auto& item : answer.itemResult) {
      if (item.status == tanden::ValidateClaimItemStatusType::N) continue;
      // The first remark replaces the reply with an empty error, dropping any earlier text.
      if (!any) reply_ = Reply::Error("");
      any = true;
      reply_.Append(item.itemId + " " + item.reimbursementComment.value_or(""));
      if (item.status == tanden::ValidateClaimItemStatusType::S) {
        reply_.Append(" Patienten har abonnemang på denna diagnos.");
      }
      reply_.Append("\r");
      const std::optional<int32_t> index = ParseInteger(item.itemId);
      // Item ids are 1-based positions in sent. An id that is not a number or is out of range is
      // still listed in the reply, but it changes no therapy.
      if (index && *index >= 1 && static_cast<size_t>(*index) <= sent.size()) {
        SetPlanTherapyApproval(dm_.WriteBack(), plan_, false, *ParseInteger(sent[*index - 1]));
      }
      // The journal row is rewritten after each remark, so in the end it holds every remark.
      UpdateJournalRowAfterSend(dm_, journal, reply_.WireText(), "", 0, "");
    }
    return any;
  }

  // True gives an empty string to clear the flag; false gives no value at all.
  static std::optional<std::string> ClearedWhen(bool clear) {
    return clear ? std::optional<std::string>("") : std::nullopt;
  }

  // After every visit of a dated plan: its total when FK approved them all,
  // otherwise no approval. Written only when a visit was validated.
  void WritePlanResult() {
    if (!allDated_ || lastJournal_ == 0) return;
    Transaction write(dm_.database2);
    if (allApproved_) {
      UpdatePlan(dm_.WriteBack(), {.terapiplannr = plan_,
                                   .fklopnr = lastJournal_,
                                   .claimAmount = FormatCurrency(total_),
                                   .approvedToday = true,
                                   .fhpFlag = ""});
    } else {
      UpdatePlan(dm_.WriteBack(), {.terapiplannr = plan_,
                                   .fklopnr = lastJournal_,
                                   .claimAmount = "0",
                                   .approvedToday = false,
                                   .fhpFlag = ClearedWhen(lastPreAssessmentFlag_)});
    }
    write.Commit();
  }

  AgencyExchange& exchange_;
  DataModule& dm_;
  // Declared after dm_, so dm_ is already bound when lookups_ is built from it.
  DatabaseClaimLookups lookups_{dm_};
  Reply& reply_;
  std::string terapiplannr_;
  std::string regnr_;
  std::string patientnr_;
  int32_t plan_ = 0;

  // Replaced in Run before any pass reads it.
  bool allDated_ = true;
  bool allApproved_ = true;
  bool chequesClaimed_ = false;
  bool lastPreAssessmentFlag_ = false;
  Currency total_{};
  int32_t lastJournal_ = 0;
};

template <class Variant>
Reply Validate(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command,
                          {.handlerName = "Proc_Validate_Claim_ver3",
                           .failureSentence = "Det gick inte att kontrollera ersättningen!",
                           .form = FailurePolicy::Form::FaultCodeAndText,
                           .logFile = "",
                           .category = 3});
  return exchange.Run(Reply::Ok(), [&](Reply& reply) { return PlanValidation<Variant>(exchange, reply).Run(); });
}

}  // namespace

Reply ValidateTreatmentPlan(const AgencyServices& services, CommandRequest& request) {
  // The generic callable runs with the release's request variant; the second callable answers when
  // the release has none.
  return ForRelease(
      services.fkRelease(), [&]<class Variant>() { return Validate<Variant>(services, request); },
      [] { return Reply::Error("Proc_Validate_Claim_Ver2b no longer implemented!"); });
}

}  // namespace vardbro
