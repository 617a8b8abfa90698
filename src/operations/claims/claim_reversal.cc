#include "operations/claims/claim_reversal.h"

#include <optional>
#include <string>

#include "db/journal/fk_journal.h"
#include "db/odbc/transaction.h"
#include "db/writeback/basket_writes.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/request/request_header.h"
#include "util/clean_id.h"
#include "util/text.h"

namespace vardbro {

Reply ReverseClaim(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command,
                          {.handlerName = "Proc_Reverse_Claim_Ver1",
                           .failureSentence = "Det gick inte att skicka in reverse claim till FK!"});
  return exchange.Run(Reply::Ok(), [&](Reply&) {
    if (Stop stop = exchange.Connect()) return *stop;
    TDM2& dm = exchange.dm();
    const std::string kundkorgnr(Trim(exchange.parameters().Value("kundkorgnr")));
    const std::optional<int32_t> basketNumber = ParseInteger(kundkorgnr);
    TNVAdoQuery& basket = dm.sources.QREVERSECLAIM;
    basket.Close();
    if (basketNumber) {
      basket.ParamByName("kundkorgnr").SetAsInteger(*basketNumber);
      basket.Open();
    }
    if (!basketNumber || basket.IsEmpty()) {
      return Reply::Error("Kundkorgen med nummer " + kundkorgnr + " kunde inte hittas!");
    }
    basket.First();
    if (!basket.FieldByName("REV_CLAIM_SKICKADDATUM").IsNull()) {
      return Reply::Error("Kundkorgen med nummer " + kundkorgnr + " är redan makulerad hos FK!");
    }
    const std::string basketClaimId(Trim(basket.FieldByName("CLAIMID").AsString()));
    const std::string commandClaimId(Trim(exchange.parameters().Value("claim_id")));
    if (!commandClaimId.empty() && !basketClaimId.empty() && commandClaimId != basketClaimId) {
      return Reply::Error("Kundkorgen med nummer " + kundkorgnr + " har ersättningskrav " + basketClaimId +
                          " hos FK, inte " + commandClaimId + "!\rMakuleringen skickas inte till FK!");
    }
    const std::string claimId = commandClaimId.empty() ? basketClaimId : commandClaimId;
    if (claimId.empty()) {
      return Reply::Error("Kundkorgen med nummer " + kundkorgnr +
                          " har inget ersättningskrav hos FK att makulera!");
    }
    ClinicRecord clinic;
    if (Stop stop = exchange.CheckClinic(static_cast<int32_t>(basket.FieldByName("KLINIKNR").AsInteger()), clinic)) {
      return *stop;
    }

    tanden::FK_TV_ReverseClaimRequest_v2 request;
    SetRequestDefaults(request, exchange.programVersion(), false);
    SetOrganisationAndUser(request, clinic.organisationNumber, clinic.headOfClinic);
    request.claim_id = tanden::Decimal(claimId);
    request.clinic_id = tanden::Decimal(basket.FieldByName("LEVNR1").AsString());
    basket.Close();
    const int32_t journal = exchange.OpenJournal(request, true, clinic.kliniknr);
    const tanden::FK_TV_ReceiptResponse receipt = exchange.port().FK_TV_ReverseClaim_v2(request);
    Transaction write(dm.Database2);
    M_Kundkorg_Update_AfterSentRevClaimToFK(dm, journal, kundkorgnr);
    FK_Update_DB2(dm, journal, "OK:",
                  "Reverse Claim " + receipt.request_id + " " +
                      (receipt.organization_number ? receipt.organization_number->text() : std::string()),
                  0, "");
    write.Commit();
    dm.Trans_Commit(1);
    return Reply::Ok();
  });
}

}  // namespace vardbro
