/*
 * Checks a basket's claim with FK without submitting it, through the release variant that
 * ForRelease picks. The run opens the basket and fills the request's head and treatments. It sends
 * the request only when at least one treatment went in and no row was refused. The reply and FK's
 * amount then go to the journal row and the basket. A request that was not sent is journaled as
 * unsent. The exchange work is committed on every path that returns normally.
 */
#include "operations/claims/basket_validation.h"

#include "db/journal/fk_journal.h"
#include "db/odbc/transaction.h"
#include "db/writeback/basket_writes.h"
#include "operations/claims/basket_claim.h"
#include "operations/claims/claim_variant.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/exchange/certificate_warning.h"
#include "operations/request/validation_items.h"

namespace vardbro {

namespace {

template <class Variant>
Reply Validate(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command,
                          {.handlerName = std::string(Variant::kBasketValidationHandler),
                           .failureSentence = "Det gick inte att kontrollera ersättningen!",
                           .appendCertificateWarning = true});
  return exchange.Run(Reply::Ok(), [&](Reply& reply) {
    DataModule& dm = exchange.Module();
    BasketClaim basket(exchange);
    if (Stop stop = basket.Open()) return *stop;

    typename Variant::ValidateRequest request;
    const StepResult usage = basket.FillHead(request);
    bool sent = false;
    if (!usage.ok) {
      reply = usage.reply;
    } else {
      const int32_t kundkorgnr = basket.KundkorgnrValue();
      const BasketClaim::Treatments treatments = basket.FillTreatments(
          request, [](const BasketLine&, int32_t) {},
          [&](const BasketLine& line, int32_t) { MarkEventNotSent(dm.WriteBack(), line.uniknr, kundkorgnr); });
      if (treatments.refusal) reply = *treatments.refusal;
      if (treatments.included > 0 && !treatments.refusal) {
        const int32_t journal = exchange.OpenJournal(request, false, 0);
        // The journal row is opened before the call. If the call throws, the row keeps no answer.
        const auto answer = Variant::Validate(exchange.Port(), request);
        sent = true;
        if (const auto warning = CertificateWarning(exchange.ExpiryFinding())) {
          // The operator has to renew the certificate and validate again;
          // this answer is not kept.
          reply = Reply::Notice(*warning);
        } else {
          const StepResult items = CheckValidationItems(answer);
          if (!items.ok) reply = items.reply;
          // The amount written is "0" when the validation items failed or FK gave no claim amount.
          const std::string amount = items.ok && answer.claimAmount ? answer.claimAmount->Text() : std::string("0");
          Transaction write(dm.database2);
          UpdateJournalRowAfterSend(dm, journal, reply.WireText(), "", 0, "");
          SetBasketClaimAnswer(dm.WriteBack(), basket.KundkorgnrValue(), journal, amount);
          write.Commit();
        }
      }
    }
    // A certificate warning still counts as sent, so that answer leaves both the journal row and
    // the basket unwritten.
    if (!sent) exchange.JournalUnsent(request, reply);
    exchange.CommitWork();
    return reply;
  });
}

}  // namespace

Reply ValidateClaimDoneTreatment(const AgencyServices& services, CommandRequest& request) {
  return ForRelease(
      services.fkRelease(), [&]<class Variant>() { return Validate<Variant>(services, request); },
      [] { return Reply::None(); });
}

}  // namespace vardbro
