#include "db/writeback/claim_answer.h"

#include <optional>
#include <string>

#include "db/writeback/amount_text.h"

namespace vardbro {

namespace {

void LogAnswerError(const WriteBackServices& writeBack, const std::string& text) {
  writeBack.report.LogError("Error in " + std::string(kClaimAnswerRoutine) + ": " + text, "SubmitClaimResponse_");
}

}  // namespace

BasketClaimAnswer WriteClaimAnswerOnBasket(const WriteBackServices& writeBack, int32_t iFKLopNr,
                                           std::string_view sGodkand, std::string_view sStatus,
                                           std::string_view sClaimId, std::string_view sClaimAmount) {
  const std::optional<Currency> newAmount = AmountWhenGiven(sClaimAmount, "claim amount of the answer");
  const std::string number = std::to_string(iFKLopNr);
  const std::string amountText = newAmount ? CurrencyText(*newAmount) : std::string();
  const std::string claimId(sClaimId);

  SqlQuery& query = writeBack.queries.QM_KUNDKORGEDIT;
  query.Close();
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.Open();
  bool newlyPaid = false;
  if (query.IsEmpty()) {
    LogAnswerError(writeBack,
                   "Ingen post med FKLOPNR = " + number + ", CLAIMAMOUNT = " + amountText + ", CLAIMID = " + claimId);
  } else if (query.RecordCount() > 1) {
    LogAnswerError(writeBack, "Flera poster (" + std::to_string(query.RecordCount()) + ") med FKLOPNR = " + number +
                                  ", CLAIMAMOUNT = " + amountText + ", CLAIMID = " + claimId);
  } else {
    query.Edit();
    const std::string oldClaimId = query.FieldByName("CLAIMID").AsString();
    if (oldClaimId.empty()) {
      if (!claimId.empty()) query.FieldByName("CLAIMID").SetAsString(claimId);
    } else if (!claimId.empty() && oldClaimId != claimId) {
      LogAnswerError(writeBack, "Nytt CLAIMID för FKLOPNR = " + number + ", CLAIMAMOUNT = " + amountText +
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
        LogAnswerError(writeBack, "FKLOPNR = " + number +
                                      ", Posten redan sparad med annat CLAIMAMOUNT! OldCLAIMAMOUNT = " +
                                      CurrencyText(oldAmount) + ", NewCLAIMAMOUNT = " + amountText);
      }
    }
    query.Post();
  }
  query.Close();
  return BasketClaimAnswer{sGodkand == "F", newlyPaid ? newAmount : std::nullopt};
}

}  // namespace vardbro
