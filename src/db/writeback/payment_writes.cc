/*
 * Writes FK payments into FKBETALNING and paid claims into FKBETCLAIM through shared prepared
 * queries held in WriteBackServices. Each write opens its query by key and inserts a row when
 * nothing is found, or edits the found row, before setting columns and posting. A scope guard
 * closes the query on every exit, throws included. WritePayment logs an unreadable total or date
 * and writes a substitute; WritePaidClaim parses its amount before touching the query.
 */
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
  // A full date-time is tried first; only if that fails is the text read as a plain date, which
  // must also pass IsValidDate and is then stored as 00:00:00 of that day.
  if (const auto value = ParseDateTime(text)) return value;
  if (const auto date = tanden::ParseDate(text); date && tanden::IsValidDate(*date)) {
    return DateTimeValue{LocalDateTime{date->year, date->month, date->day, 0, 0, 0}, 0};
  }
  return std::nullopt;
}

// Empty text skips the field, so writing a claim again with a blank value keeps what an edited row
// already holds.
void SetTextWhenGiven(SqlQuery& query, std::string_view field, std::string_view value) {
  if (!value.empty()) query.FieldByName(field).SetAsString(std::string(value));
}

}  // namespace

void WritePayment(const WriteBackServices& writeBack, std::string_view paymentId, std::string_view clinicId,
                  std::string_view totalAmount, std::string_view issueDate) {
  SqlQuery& query = writeBack.queries.payment;
  // The guard closes the shared query however the function ends; the explicit Close before it
  // drops any result an earlier use left open, so the new parameter applies on Open.
  const ScopeExit closed([&query] { query.Close(); });
  query.Close();
  query.ParamByName("paymentid1").SetAsString(std::string(paymentId));
  query.Open();
  if (query.IsEmpty()) {
    query.Insert();
    query.FieldByName("PAYMENTID").SetAsString(std::string(paymentId));
  } else {
    query.Edit();
  }
  query.FieldByName("CLINIKID").SetAsString(std::string(clinicId));
  const std::optional<Currency> total = ParseCurrency(totalAmount);
  if (!total) {
    writeBack.report.LogError("Error in FKBetalning2b_Write: TOTALAMOUNT \"" + std::string(totalAmount) +
                                  "\" of payment " + std::string(paymentId) + " is not an amount; written as -1",
                              "GeneralError_");
  }
  // The substitute value is the one the logged text calls -1, so the row is still written and the
  // log points to it.
  query.FieldByName("TOTALAMOUNT").SetAsCurrency(total.value_or(Currency{-10'000}));
  const std::optional<DateTimeValue> issued = IssueDate(issueDate);
  if (!issued) {
    writeBack.report.LogError("Error in FKBetalning2b_Write: issue date \"" + std::string(issueDate) +
                                  "\" of payment " + std::string(paymentId) + " is not a date; written as now",
                              "GeneralError_");
  }
  // DatabaseNow reads the services' clock, so a test with a fixed clock gets a known DATUM.
  query.FieldByName("DATUM").SetAsDateTime(issued.value_or(DatabaseNow(writeBack.clock)));
  query.Post();
}

PaidClaimWrite WritePaidClaim(const WriteBackServices& writeBack, std::string_view paymentId, std::string_view claimId,
                              std::string_view claimAmount, std::string_view foreignIdNumber,
                              std::string_view personalNumber, std::string_view originalClaimId) {
  // Parsed before the query is opened, so an unreadable amount throws with nothing inserted or
  // edited.
  const Currency amount = AmountFromText(claimAmount, "claim amount of the payment");
  SqlQuery& query = writeBack.queries.paidClaim;
  // Declared outside the guarded block so the result survives the guard's Close and can be
  // returned.
  bool isNew = false;
  {
    const ScopeExit closed([&query] { query.Close(); });
    query.Close();
    query.ParamByName("paymentid1").SetAsString(std::string(paymentId));
    query.ParamByName("claimid1").SetAsString(std::string(claimId));
    query.Open();
    isNew = query.IsEmpty();
    if (isNew) {
      query.Insert();
      query.FieldByName("PAYMENTID").SetAsString(std::string(paymentId));
      query.FieldByName("CLAIMID").SetAsString(std::string(claimId));
    } else {
      query.Edit();
    }
    // An amount equal to Currency{} is not written, so an edited claim keeps its stored
    // CLAIMAMOUNT; the returned amount is the parsed one either way.
    if (amount != Currency{}) query.FieldByName("CLAIMAMOUNT").SetAsCurrency(amount);
    SetTextWhenGiven(query, "foreign_identity_number", foreignIdNumber);
    SetTextWhenGiven(query, "social_security_number", personalNumber);
    SetTextWhenGiven(query, "original_claim_id", originalClaimId);
    query.Post();
  }
  return PaidClaimWrite{isNew, amount};
}

}  // namespace vardbro
