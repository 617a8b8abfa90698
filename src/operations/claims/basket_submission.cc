#include "operations/claims/basket_submission.h"

#include <optional>
#include <string>

#include "db/journal/fk_journal.h"
#include "db/odbc/transaction.h"
#include "db/writeback/basket_send_marks.h"
#include "db/writeback/basket_writes.h"
#include "operations/claims/basket_claim.h"
#include "operations/claims/claim_variant.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/exchange/send_outcome.h"
#include "util/fail_point.h"

namespace vardbro {

namespace {

constexpr std::string_view kHandlerName = "Proc_Submit_Claim_Kundkorg_ver3";

// "journalrad N, begäran R": the claim a basket went as.
std::string ClaimName(int32_t journal, const std::string& requestId) {
  std::string name = journal > 0 ? "journalrad " + std::to_string(journal) : "utan journalrad";
  if (!requestId.empty()) name += ", begäran " + requestId;
  return name;
}

Reply AlreadySent(const std::string& kundkorgnr, const SentClaim& claim) {
  return Reply::Error("Kundkorgen med nummer " + kundkorgnr + " är redan skickad till FK " + claim.sentAt + " (" +
                      ClaimName(claim.fklopnr, claim.requestId) + ") och " +
                      (claim.answered ? "FK har svarat" : "väntar på FK:s svar") + ". Den skickas inte igen.");
}

// A basket is sent once: its journal row, request-id and send marks are
// committed before the request goes, so that whatever happens after FK's
// receipt (a timeout, a crash, a failed commit) leaves it marked as sent and
// a second submission is refused. Only FK's definite refusal takes the marks
// back; FK's error message 002 does so later through the message fetch.
template <class Variant>
class BasketSubmission {
 public:
  explicit BasketSubmission(AgencyExchange& exchange)
      : exchange_(exchange), dm_(exchange.Module()), basket_(exchange) {}

  Reply Submit(Reply& reply) {
    if (Stop stop = basket_.Open()) return *stop;
    const int32_t kundkorgnr = basket_.KundkorgnrValue();
    if (const std::optional<SentClaim> sent = SentBasketClaim(dm_.WriteBack(), kundkorgnr)) {
      return AlreadySent(basket_.Kundkorgnr(), *sent);
    }

    typename Variant::SubmitRequest request;
    const StepResult usage = basket_.FillHead(request);
    if (!usage.ok) {
      reply = usage.reply;
      exchange_.JournalUnsent(request, reply);
      return reply;
    }
    const BasketSendMarks before = ReadBasketSendMarks(dm_.WriteBack(), kundkorgnr);
    const BasketClaim::Treatments treatments = basket_.FillTreatments(
        request,
        [&](const BasketLine& line, int32_t itemId) {
          SetEventSent(dm_.WriteBack(), itemId, "T", line.uniknr, kundkorgnr);
        },
        [&](const BasketLine& line, int32_t) { SetEventSent(dm_.WriteBack(), -1, "F", line.uniknr, kundkorgnr); });
    if (treatments.refusal) {
      // The lines before the refused one were marked as sent in a claim that
      // does not go; the basket stays as it was.
      exchange_.RollBackWork();
      reply = *treatments.refusal;
      exchange_.JournalUnsent(request, reply);
      return reply;
    }
    if (treatments.included == 0) {
      exchange_.JournalUnsent(request, reply);
      exchange_.CommitWork();
      return reply;
    }

    journal_ = exchange_.OpenJournal(request, true, basket_.Clinic().kliniknr);
    requestId_ = request.requestId;
    if (!MarkBasketSent(dm_.WriteBack(), journal_, kundkorgnr)) return SentMeanwhile(treatments);
    exchange_.CommitWork();

    SendMarked(
        dm_, kHandlerName, [&] { Variant::Submit(exchange_.Port(), request); },
        [&] {
          // FK does not have the claim: the basket and its lines as they
          // were, so it can be corrected and sent again.
          Transaction undo(dm_.database1);
          const bool restored = RestoreBasketSendMarks(dm_.WriteBack(), kundkorgnr, journal_, before);
          undo.Commit();
          return restored;
        },
        unsettled_);
    FailPoint("claim-received-before-commit");
    JournalReceipt(dm_, kHandlerName,
                   "the claim of basket " + basket_.Kundkorgnr() + " (" + ClaimName(journal_, requestId_) + ")",
                   journal_, "", basket_.Patientnr(), treatments.visitedCodes);
    return reply;
  }

  // Added to the failure's reply when the basket stays marked as sent
  // although the command failed.
  std::optional<std::string> StillMarkedNote() const {
    if (!unsettled_) return std::nullopt;
    return "Det är okänt om FK tog emot ersättningskravet. Kundkorgen med nummer " + basket_.Kundkorgnr() +
           " står som skickad (" + ClaimName(journal_, requestId_) + ") tills FK:s svar kommer; skicka den inte igen.";
  }

 private:
  // Another submission of the basket marked it between our check and our
  // mark: this one goes nowhere, and its journal row says why.
  Reply SentMeanwhile(const BasketClaim::Treatments& treatments) {
    exchange_.RollBackWork();
    const std::optional<SentClaim> sent = SentBasketClaim(dm_.WriteBack(), basket_.KundkorgnrValue());
    const Reply refusal = sent ? AlreadySent(basket_.Kundkorgnr(), *sent)
                               : Reply::Error("Kundkorgen med nummer " + basket_.Kundkorgnr() +
                                              " skickas av en annan begäran. Den skickas inte igen.");
    Transaction write(dm_.database2);
    UpdateJournalRowAfterSend(dm_, journal_, refusal.WireText(), "", basket_.Patientnr(), treatments.visitedCodes);
    write.Commit();
    return refusal;
  }

  AgencyExchange& exchange_;
  DataModule& dm_;
  BasketClaim basket_;
  int32_t journal_ = 0;
  std::string requestId_;
  bool unsettled_ = false;
};

template <class Variant>
Reply Submit(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command,
                          {.handlerName = std::string(kHandlerName),
                           .failureSentence = "Det gick inte att skicka ersättningskravet till FK!"});
  BasketSubmission<Variant> submission(exchange);
  Reply reply = exchange.Run(Reply::Ok(), [&](Reply& soFar) { return submission.Submit(soFar); });
  if (const std::optional<std::string> note = submission.StillMarkedNote()) reply.Append("\r\r" + *note);
  return reply;
}

}  // namespace

Reply SubmitClaimKundkorg(const AgencyServices& services, CommandRequest& request) {
  return ForRelease(
      services.fkRelease(), [&]<class Variant>() { return Submit<Variant>(services, request); },
      [] { return Reply::Error("Proc_Submit_Claim_Kundkorg_Ver2b not implemented anymore!"); });
}

}  // namespace vardbro
