#include "db/writeback/payment_writes.h"

#include <optional>
#include <string>

#include "db/query/database_time.h"
#include "db/writeback/amount_text.h"
#include "tanden/model/values.h"
#include "util/scope_exit.h"

namespace vardbro {

namespace {

// A date and time, or an xsd:date (with or without its time zone).
std::optional<DateTimeValue> IssueDate(std::string_view text) {
  if (const auto value = ParseDateTime(text)) return value;
  if (const auto date = tanden::ParseDate(text); date && tanden::IsValidDate(*date)) {
    return DateTimeValue{LocalDateTime{date->year, date->month, date->day, 0, 0, 0}, 0};
  }
  return std::nullopt;
}

void SetTextWhenGiven(SqlQuery& query, std::string_view field, std::string_view value) {
  if (!value.empty()) query.FieldByName(field).SetAsString(std::string(value));
}

}  // namespace

void FKBetalning2b_Write(const WriteBackServices& writeBack, std::string_view sPaymentId, std::string_view sClinicId,
                         std::string_view sTotalAmount, std::string_view sIssueDate) {
  SqlQuery& query = writeBack.queries.ADOQFKBETALNING_Ver2b;
  const ScopeExit closed([&query] { query.Close(); });
  query.Close();
  query.ParamByName("paymentid1").SetAsString(std::string(sPaymentId));
  query.Open();
  if (query.IsEmpty()) {
    query.Insert();
    query.FieldByName("PAYMENTID").SetAsString(std::string(sPaymentId));
  } else {
    query.Edit();
  }
  query.FieldByName("CLINIKID").SetAsString(std::string(sClinicId));
  const std::optional<Currency> total = ParseCurrency(sTotalAmount);
  if (!total) {
    writeBack.report.LogError("Error in FKBetalning2b_Write: TOTALAMOUNT \"" + std::string(sTotalAmount) +
                                  "\" of payment " + std::string(sPaymentId) + " is not an amount; written as -1",
                              "GeneralError_");
  }
  query.FieldByName("TOTALAMOUNT").SetAsCurrency(total.value_or(Currency{-10'000}));
  const std::optional<DateTimeValue> issued = IssueDate(sIssueDate);
  if (!issued) {
    writeBack.report.LogError("Error in FKBetalning2b_Write: issue date \"" + std::string(sIssueDate) +
                                  "\" of payment " + std::string(sPaymentId) + " is not a date; written as now",
                              "GeneralError_");
  }
  query.FieldByName("DATUM").SetAsDateTime(issued.value_or(DatabaseNow(writeBack.clock)));
  query.Post();
}

PaidClaimWrite WritePaidClaim(const WriteBackServices& writeBack, std::string_view sPaymentId,
                              std::string_view sClaimId, std::string_view sClaimAmount, std::string_view sForeignIdNr,
                              std::string_view sSSN, std::string_view sOrgClaimId) {
  const Currency amount = AmountFromText(sClaimAmount, "claim amount of the payment");
  SqlQuery& query = writeBack.queries.ADOQFKBETCLAIM_Ver2b;
  bool isNew = false;
  {
    const ScopeExit closed([&query] { query.Close(); });
    query.Close();
    query.ParamByName("paymentid1").SetAsString(std::string(sPaymentId));
    query.ParamByName("claimid1").SetAsString(std::string(sClaimId));
    query.Open();
    isNew = query.IsEmpty();
    if (isNew) {
      query.Insert();
      query.FieldByName("PAYMENTID").SetAsString(std::string(sPaymentId));
      query.FieldByName("CLAIMID").SetAsString(std::string(sClaimId));
    } else {
      query.Edit();
    }
    if (amount != Currency{}) query.FieldByName("CLAIMAMOUNT").SetAsCurrency(amount);
    SetTextWhenGiven(query, "foreign_identity_number", sForeignIdNr);
    SetTextWhenGiven(query, "social_security_number", sSSN);
    SetTextWhenGiven(query, "original_claim_id", sOrgClaimId);
    query.Post();
  }
  return PaidClaimWrite{isNew, amount};
}

}  // namespace vardbro
