#include "db/writeback/claim_answer.h"

#include <optional>
#include <string>

#include "bookkeeping/booking_rt.h"
#include "db/writeback/amount_text.h"
#include "db/writeback/voucher_posting.h"

namespace vardbro {

namespace {

constexpr std::string_view kRoutine = "M_Kundkorg_Update_AfterGetSubFromFK_2b";

void LogAnswerError(TDM2& dm, const std::string& text) {
  dm.Log_Error("Error in " + std::string(kRoutine) + ": " + text, "SubmitClaimResponse_");
}

}  // namespace

bool M_Kundkorg_Update_AfterGetSubFromFK_2b(TDM2& dm, int32_t iFKLopNr, std::string_view sGodkand,
                                            std::string_view sStatus, std::string_view sClaimId,
                                            std::string_view sClaimAmount) {
  const std::optional<Currency> newAmount = AmountWhenGiven(sClaimAmount, "claim amount of the answer");
  const std::string number = std::to_string(iFKLopNr);
  const std::string amountText = newAmount ? CurrencyText(*newAmount) : std::string();
  const std::string claimId(sClaimId);

  TNVAdoQuery& query = dm.writes.QM_KUNDKORGEDIT;
  query.Close();
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.Open();
  bool newlyPaid = false;
  if (query.IsEmpty()) {
    LogAnswerError(dm,
                   "Ingen post med FKLOPNR = " + number + ", CLAIMAMOUNT = " + amountText + ", CLAIMID = " + claimId);
  } else if (query.RecordCount() > 1) {
    LogAnswerError(dm, "Flera poster (" + std::to_string(query.RecordCount()) + ") med FKLOPNR = " + number +
                           ", CLAIMAMOUNT = " + amountText + ", CLAIMID = " + claimId);
  } else {
    query.Edit();
    const std::string oldClaimId = query.FieldByName("CLAIMID").AsString();
    if (oldClaimId.empty()) {
      if (!claimId.empty()) query.FieldByName("CLAIMID").SetAsString(claimId);
    } else if (!claimId.empty() && oldClaimId != claimId) {
      LogAnswerError(dm, "Nytt CLAIMID för FKLOPNR = " + number + ", CLAIMAMOUNT = " + amountText +
                             ", newCLAIMID = " + claimId + ", oldCLAIMID = " + oldClaimId);
    }
    if (!sStatus.empty()) query.FieldByName("STATUS").SetAsString(std::string(sStatus));
    if (!sGodkand.empty()) query.FieldByName("FKGODKAND").SetAsString(std::string(sGodkand));
    const Currency oldAmount = query.FieldByName("CLAIMAMOUNT").AsCurrency();  // NULL reads as 0
    if (newAmount && *newAmount != oldAmount) {
      query.FieldByName("CLAIMAMOUNT").SetAsCurrency(*newAmount);
      if (oldAmount <= Currency{}) {
        newlyPaid = true;
      } else {
        LogAnswerError(dm, "FKLOPNR = " + number + ", Posten redan sparad med annat CLAIMAMOUNT! OldCLAIMAMOUNT = " +
                               CurrencyText(oldAmount) + ", NewCLAIMAMOUNT = " + amountText);
      }
    }
    query.Post();
  }
  query.Close();

  if (dm.lBokforing_RT && newlyPaid) {
    PostFKVoucher(dm, VoucherBasket{iFKLopNr, {}}, *newAmount, kBookingKindApprovedCashDeskClaim, kRoutine);
  }
  return sGodkand == "F";
}

}  // namespace vardbro
