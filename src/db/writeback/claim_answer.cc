/*
 * Writes FK's answer to a claim onto the one basket that carries the claim's journal number, then
 * reports whether the claim was denied and any amount that is newly paid. The answer's amount text
 * is parsed before the basketsOfClaim query is opened, so a bad amount throws before anything is
 * touched. Finding no basket, several baskets, a conflicting claim id or a changed stored amount
 * is written to the log under "SubmitClaimResponse_" instead of being raised. The query is shared
 * through WriteBackServices; it is closed before being re-parameterised and closed again at the
 * end.
 */
#include "db/writeback/claim_answer.h"

#include <optional>
#include <string>

#include "db/writeback/amount_text.h"

namespace vardbro {

namespace {

// Every log line begins with kClaimAnswerRoutine and goes to the "SubmitClaimResponse_" log.
void LogAnswerError(const WriteBackServices& writeBack, const std::string& text) {
  writeBack.report.LogError("Error in " + std::string(kClaimAnswerRoutine) + ": " + text, "SubmitClaimResponse_");
}

}  // namespace

BasketClaimAnswer WriteClaimAnswerOnBasket(const WriteBackServices& writeBack, int32_t journalRow,
                                           std::string_view approval, std::string_view status, std::string_view claimId,
                                           std::string_view claimAmount) {
  // Parsed first: a text that is not an amount throws here, before the query is opened. An empty
  // text gives no amount.
  const std::optional<Currency> newAmount = AmountWhenGiven(claimAmount, "claim amount of the answer");
  const std::string number = std::to_string(journalRow);
  // Used only in log text; it is empty when the answer gave no amount.
  const std::string amountText = newAmount ? CurrencyText(*newAmount) : std::string();
  const std::string claimIdText(claimId);

  SqlQuery& query = writeBack.queries.basketsOfClaim;
  // The query is shared, so it is closed before the new journal number is bound.
  query.Close();
  query.ParamByName("fklopnr").SetAsInteger(journalRow);
  query.Open();
  bool newlyPaid = false;
  // With zero or several matches, nothing is edited; the mismatch is logged and the result still
  // follows from approval alone.
  if (query.IsEmpty()) {
    LogAnswerError(writeBack, "Ingen post med FKLOPNR = " + number + ", CLAIMAMOUNT = " + amountText +
                                  ", CLAIMID = " + claimIdText);
  } else if (query.RecordCount() > 1) {
    LogAnswerError(writeBack, "Flera poster (" + std::to_string(query.RecordCount()) + ") med FKLOPNR = " + number +
                                  ", CLAIMAMOUNT = " + amountText + ", CLAIMID = " + claimIdText);
  } else {
    query.Edit();
    const std::string oldClaimId = query.FieldByName("CLAIMID").AsString();
    // A claim id is written only on a basket that has none. A differing id is logged while the
    // stored one is kept, and an empty incoming id is ignored.
    if (oldClaimId.empty()) {
      if (!claimIdText.empty()) query.FieldByName("CLAIMID").SetAsString(claimIdText);
    } else if (!claimIdText.empty() && oldClaimId != claimIdText) {
      LogAnswerError(writeBack, "Nytt CLAIMID för FKLOPNR = " + number + ", CLAIMAMOUNT = " + amountText +
                                    ", newCLAIMID = " + claimIdText + ", oldCLAIMID = " + oldClaimId);
    }
    if (!status.empty()) query.FieldByName("STATUS").SetAsString(std::string(status));
    if (!approval.empty()) query.FieldByName("FKGODKAND").SetAsString(std::string(approval));
    // Example with an incoming 250: a stored 0 or NULL gives newlyPaid 250; a stored 100 is
    // overwritten with 250 and logged, with no newlyPaid; a stored 250 changes nothing.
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
    // Posted even when only the claim id conflict was logged, so STATUS and FKGODKAND still land.
    query.Post();
  }
  query.Close();
  // denied depends on the approval text alone, even when no basket was found.
  return BasketClaimAnswer{approval == "F", newlyPaid ? newAmount : std::nullopt};
}

}  // namespace vardbro
