/*
 * Withdraws a basket's claim at FK so that a basket is reversed only once. The handler connects
 * with the command's work begun and reads the basket. It settles which claim id to reverse and
 * checks the basket's clinic, then opens a quick journal row. Before sending, it marks the basket
 * as reversed under that row in a transaction of its own. SendMarked sends the request and is
 * given an undo that takes the mark back. When the outcome stays unknown, the unsettled flag adds
 * a warning to the reply after Run returns.
 */
#include "operations/claims/claim_reversal.h"

#include <optional>
#include <string>

#include "db/journal/fk_journal.h"
#include "db/odbc/transaction.h"
#include "db/sources/basket_sources.h"
#include "db/writeback/basket_send_marks.h"
#include "db/writeback/basket_writes.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/exchange/send_outcome.h"
#include "operations/request/request_header.h"
#include "util/clean_id.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kHandlerName = "Proc_Reverse_Claim_Ver1";

Reply AlreadyReversed(const std::string& kundkorgnr) {
  return Reply::Error("Kundkorgen med nummer " + kundkorgnr + " är redan makulerad hos FK!");
}

}  // namespace

// A reversal goes once, as a claim does: the basket is marked as reversed
// under the reversal's journal row before the request goes, and only FK's
// definite refusal takes the mark back.
Reply ReverseClaim(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command,
                          {.handlerName = std::string(kHandlerName),
                           .failureSentence = "Det gick inte att skicka in reverse claim till FK!"});
  bool unsettled = false;
  std::string kundkorgnr;
  std::string underClaim;  // "journalrad N, begäran R" of the reversal
  Reply reply = exchange.Run(Reply::Ok(), [&](Reply&) {
    if (Stop stop = exchange.Connect()) return *stop;
    DataModule& dm = exchange.Module();
    kundkorgnr = std::string(Trim(exchange.Parameters().Value("kundkorgnr")));
    // A kundkorgnr that is not a number is never looked up and is refused exactly like a basket
    // that was not found.
    const std::optional<int32_t> basketNumber = ParseInteger(kundkorgnr);
    const std::optional<ReversalBasket> basket =
        basketNumber ? ReadReversalBasket(dm, *basketNumber) : std::optional<ReversalBasket>();
    if (!basket) return Reply::Error("Kundkorgen med nummer " + kundkorgnr + " kunde inte hittas!");
    if (basket->reversed) return AlreadyReversed(kundkorgnr);
    const std::string basketClaimId(Trim(basket->claimId));
    const std::string commandClaimId(Trim(exchange.Parameters().Value("claim_id")));
    // Ids are compared only when both are present, so an empty id on either side never counts as a
    // mismatch.
    if (!commandClaimId.empty() && !basketClaimId.empty() && commandClaimId != basketClaimId) {
      return Reply::Error("Kundkorgen med nummer " + kundkorgnr + " har ersättningskrav " + basketClaimId +
                          " hos FK, inte " + commandClaimId + "!\rMakuleringen skickas inte till FK!");
    }
    // A command with an empty claim_id and a basket with claim "987" reverses 987.
    const std::string claimId = commandClaimId.empty() ? basketClaimId : commandClaimId;
    if (claimId.empty()) {
      return Reply::Error("Kundkorgen med nummer " + kundkorgnr + " har inget ersättningskrav hos FK att makulera!");
    }
    ClinicRecord clinic;
    if (Stop stop = exchange.CheckClinic(basket->kliniknr, clinic)) return *stop;

    tanden::ReverseClaimRequestV2 request;
    SetRequestDefaults(request, exchange.ProgramVersion(), false);
    SetOrganisationAndUser(request, clinic.organisationNumber, clinic.headOfClinic);
    request.claimId = tanden::Decimal(claimId);
    request.clinicId = tanden::Decimal(basket->levnr1);
    // Passing quick with the clinic number lets the quick fetch for that clinic follow up FK's
    // answer.
    const int32_t journal = exchange.OpenJournal(request, true, clinic.kliniknr);
    // underClaim is built here so the same text names the reversal in the receipt's journal entry
    // and in the unsettled warning.
    underClaim = "journalrad " + std::to_string(journal) + ", begäran " + request.requestId;
    // The basket's earlier reversal row is read before marking, so the undo can restore it if FK
    // definitely refuses.
    const std::optional<int64_t> earlier = BasketReversalJournalRow(dm.WriteBack(), *basketNumber);
    {
      Transaction mark(dm.database2);
      // The mark is written on database2 and committed on its own, so it stands before the send
      // whatever later happens to the command's work on database1.
      if (!MarkBasketReversalSent(dm.WriteBack(), journal, kundkorgnr)) {
        // Another reversal of the basket marked it since it was read.
        mark.Rollback();
        const Reply refusal = AlreadyReversed(kundkorgnr);
        Transaction write(dm.database2);
        // The journal row was already drawn, so it records why nothing was sent, in a transaction
        // separate from the rolled-back mark.
        UpdateJournalRowAfterSend(dm, journal, refusal.WireText(), "", 0, "");
        write.Commit();
        return refusal;
      }
      mark.Commit();
    }

    std::optional<tanden::ReceiptResponse> receipt;
    SendMarked(
        dm, kHandlerName, [&] { receipt = exchange.Port().ReverseClaimV2(request); },
        [&] {
          // The undo closure runs in its own committed transaction and reports whether the mark
          // was actually taken back.
          Transaction undo(dm.database2);
          const bool taken = TakeBackBasketReversal(dm.WriteBack(), *basketNumber, journal, earlier);
          undo.Commit();
          return taken;
        },
        unsettled);
    // The receipt's organisation number is optional, so its absence leaves that part of the
    // journal text empty.
    JournalReceipt(dm, kHandlerName, "the reversal of basket " + kundkorgnr + " (" + underClaim + ")", journal,
                   "Reverse Claim " + receipt->requestId + " " +
                       (receipt->organizationNumber ? receipt->organizationNumber->Text() : std::string()),
                   0, "");
    // Only the command's database1 work is committed here, because the mark and the journal writes
    // were committed in their own transactions.
    exchange.CommitWork();
    return Reply::Ok();
  });
  // The warning is appended to whatever reply Run produced, OK or error, because the basket stays
  // marked as reversed.
  if (unsettled) {
    reply.Append("\r\rDet är okänt om FK tog emot makuleringen. Kundkorgen med nummer " + kundkorgnr +
                 " står som makulerad (" + underClaim + ") tills FK:s svar kommer; skicka den inte igen.");
  }
  return reply;
}

}  // namespace vardbro
