#include "operations/claims/basket_submission.h"

#include "db/journal/fk_journal.h"
#include "db/odbc/transaction.h"
#include "db/writeback/basket_writes.h"
#include "operations/claims/basket_claim.h"
#include "operations/claims/claim_variant.h"
#include "operations/exchange/agency_exchange.h"

namespace vardbro {

namespace {

template <class Variant>
Reply Submit(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command,
                          {.handlerName = "Proc_Submit_Claim_Kundkorg_ver3",
                           .failureSentence = "Det gick inte att skicka ersättningskravet till FK!"});
  return exchange.Run(Reply::Ok(), [&](Reply& reply) {
    TDM2& dm = exchange.dm();
    BasketClaim basket(exchange);
    if (Stop stop = basket.Open()) return *stop;

    typename Variant::SubmitRequest request;
    const StepResult usage = basket.FillHead(request);
    if (!usage.ok) {
      reply = usage.reply;
      exchange.JournalUnsent(request, reply);
      return reply;
    }
    const int32_t kundkorgnr = basket.kundkorgnrValue();
    const BasketClaim::Treatments treatments = basket.FillTreatments(
        request,
        [&](TNVAdoQuery& row, int32_t itemId) { M_Handelse_Update_SkickatFK_2b(dm, itemId, "T", BasketClaim::UnikNr(row), kundkorgnr); },
        [&](TNVAdoQuery& row, int32_t) { M_Handelse_Update_SkickatFK_2b(dm, -1, "F", BasketClaim::UnikNr(row), kundkorgnr); });
    if (treatments.refusal) {
      // The lines before the refused one were marked as sent in a claim that
      // does not go; the basket stays as it was.
      dm.Trans_Rollback(1);
      reply = *treatments.refusal;
      exchange.JournalUnsent(request, reply);
      return reply;
    }
    if (treatments.included == 0) {
      exchange.JournalUnsent(request, reply);
    } else {
      const int32_t journal = exchange.OpenJournal(request, true, basket.clinic().kliniknr);
      Variant::Submit(exchange.port(), request);
      Transaction write(dm.Database2);
      FK_Update_DB2(dm, journal, "OK:", "", basket.patientnr(), treatments.visitedCodes);
      M_Kundkorg_Update_AfterSentSubToFK(dm, journal, kundkorgnr);
      write.Commit();
    }
    dm.Trans_Commit(1);
    return reply;
  });
}

}  // namespace

Reply SubmitClaimKundkorg(const AgencyServices& services, CommandRequest& request) {
  return ForRelease(
      services.fkRelease(), [&]<class Variant>() { return Submit<Variant>(services, request); },
      [] { return Reply::Error("Proc_Submit_Claim_Kundkorg_Ver2b not implemented anymore!"); });
}

}  // namespace vardbro
