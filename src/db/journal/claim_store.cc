/*
 * Writes a claim answer's head to CLAIMHEAD and its item results to CLAIMLINES on database2, each
 * in a transaction of its own, and reads them back into SubmitClaimResponseFields. Values that
 * could make a row invalid are checked before the transaction begins. Line numbers are drawn from
 * the database3 counter, one per line. UnprocessedClaimHeads lists the heads whose PROCESSEDCOUNT
 * is below kClaimHeadAttempts. SetClaimHeadProcessed and CountClaimHeadAttempt record the outcome,
 * each committing on its own.
 */
#include "db/journal/claim_store.h"

#include <stdexcept>
#include <string>

#include "db/journal/counters.h"
#include "db/odbc/database_error.h"
#include "db/odbc/transaction.h"
#include "tanden/model/status_letters.h"
#include "util/text.h"

namespace vardbro {

namespace {

// A line as it is written, worked out for every item before the first is
// written, so that an item that does not fit leaves nothing behind.
struct ClaimLineRow {
  int32_t itemId = 0;
  // Holds the single letter from ItemStatusLetter. "D" is the only value that keeps a comment.
  std::string status;
  std::string comment;
};

// Throws on the first item-id that is not an integer. Nothing is written, because WriteClaimLines
// calls this before it opens its transaction.
std::vector<ClaimLineRow> ClaimLineRows(const tanden::SubmitClaimResponseFields& answer) {
  std::vector<ClaimLineRow> rows;
  rows.reserve(answer.itemResult.size());
  for (const tanden::ClaimItemResultType& item : answer.itemResult) {
    const std::optional<int32_t> itemId = ParseInteger(item.itemId);
    if (!itemId) throw std::invalid_argument("the item-id '" + item.itemId + "' of the claim answer is not a number");
    ClaimLineRow row{*itemId, tanden::ItemStatusLetter(item.status), {}};
    // FK's comment explains a denial; an approved line keeps none.
    if (row.status == "D") {
      row.comment = CutToUtf16Units(item.reimbursementComment.value_or(""), kReimbursementCommentColumn);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The type is set first, so a missing value still binds as a text NULL.
void SetTextOrNull(QueryParameter& parameter, const std::optional<std::string>& text) {
  parameter.SetDataType(ParamType::Text);
  if (text) {
    parameter.SetAsString(*text);
  } else {
    parameter.Clear();
  }
}

// The claim-id must be stored whole: a cut one would name another claim.
std::optional<std::string> ClaimIdOf(const tanden::SubmitClaimResponseFields& answer) {
  if (!answer.claimId) return std::nullopt;
  const std::string& text = answer.claimId->Text();
  // Cutting to the column changes the length only when the text is too long, so a different size
  // means the id cannot be stored whole and is refused.
  if (CutToUtf16Units(text, kClaimIdColumn).size() != text.size()) {
    throw std::invalid_argument("the claim-id '" + text + "' of the claim answer is longer than the " +
                                std::to_string(kClaimIdColumn) + " characters of CLAIMHEAD.CLAIMID");
  }
  return text;
}

std::optional<Currency> ClaimAmountOf(const tanden::SubmitClaimResponseFields& answer) {
  // A missing or empty amount is stored as NULL. Any other text must parse, or the whole head is
  // refused.
  if (!answer.claimAmount || answer.claimAmount->Text().empty()) return std::nullopt;
  const std::optional<Currency> amount = ParseCurrency(answer.claimAmount->Text());
  if (!amount) {
    throw std::invalid_argument("the claim-amount '" + answer.claimAmount->Text() +
                                "' of the claim answer is not "
                                "an amount");
  }
  return amount;
}

// Each call commits on its own. count is optional because only SetClaimHeadProcessed's statement
// has a :PROCESSEDCOUNT parameter.
void UpdateProcessed(DataModule& dm, int32_t fklopnr, std::vector<std::string> statement, std::optional<int32_t> count,
                     std::string_view message) {
  Transaction transaction(dm.database2);
  SqlQuery update(dm.database2, std::move(statement));
  if (count) update.ParamByName("PROCESSEDCOUNT").SetAsInteger(*count);
  update.ParamByName("PROCESSEDMESSAGE").SetAsString(CutToUtf16Units(std::string(message), kProcessedMessageColumn));
  update.ParamByName("FKLOPNR").SetAsInteger(fklopnr);
  update.ExecSQL();
  transaction.Commit();
}

}  // namespace

// Writes the head of the type-3 answer as its SubmitClaimResponseFields.
void WriteClaimHead3(DataModule& dm, int32_t fklopnr, const tanden::SubmitClaimResponse3Type& answer) {
  WriteClaimHead(dm, fklopnr, answer);
}

void WriteClaimHead(DataModule& dm, int32_t fklopnr, const tanden::SubmitClaimResponseFields& answer) {
  // Both are worked out before the transaction begins, so an over-long claim-id or unparsable
  // amount leaves no head behind.
  const std::optional<std::string> claimId = ClaimIdOf(answer);
  const std::optional<Currency> amount = ClaimAmountOf(answer);

  Transaction transaction(dm.database2);
  SqlQuery insert(dm.database2, {"INSERT INTO CLAIMHEAD (FKLOPNR, FKGODKAND, STATUS, CLAIMID, CLAIMAMOUNT, "
                                 "PROCESSEDCOUNT)",
                                 "VALUES (:FKLOPNR, :FKGODKAND, :STATUS, :CLAIMID, :CLAIMAMOUNT, 0)"});
  insert.ParamByName("FKLOPNR").SetAsInteger(fklopnr);
  // FKGODKAND and STATUS are both derived from the same claimStatus, each through its own letter
  // mapping.
  insert.ParamByName("FKGODKAND").SetAsString(tanden::ClaimApprovalLetter(answer.claimStatus));
  insert.ParamByName("STATUS").SetAsString(tanden::ClaimStatusLetter(answer.claimStatus));
  SetTextOrNull(insert.ParamByName("CLAIMID"), claimId);
  QueryParameter& amountParameter = insert.ParamByName("CLAIMAMOUNT");
  // Set as Currency before the choice, so that a cleared amount binds as a typed NULL.
  amountParameter.SetDataType(ParamType::Currency);
  if (amount) {
    amountParameter.SetAsCurrency(*amount);
  } else {
    amountParameter.Clear();
  }
  insert.ExecSQL();
  transaction.Commit();
}

// Writes the lines of the type-3 answer as its SubmitClaimResponseFields.
void WriteClaimLines3(DataModule& dm, int32_t fklopnr, const tanden::SubmitClaimResponse3Type& answer) {
  WriteClaimLines(dm, fklopnr, answer);
}

void WriteClaimLines(DataModule& dm, int32_t fklopnr, const tanden::SubmitClaimResponseFields& answer) {
  // Every row is worked out first, so a bad item-id throws before any line is inserted.
  const std::vector<ClaimLineRow> rows = ClaimLineRows(answer);
  Transaction transaction(dm.database2);
  SqlQuery insert(dm.database2, {"INSERT INTO CLAIMLINES (FKLOPNR, LOPNR, ITEMID, STATUS, REIMBURSMENTCOMMENT)",
                                 "VALUES (:FKLOPNR, :LOPNR, :ITEMID, :STATUS, :REIMBURSMENTCOMMENT)"});
  for (const ClaimLineRow& row : rows) {
    // Each line draws its own LOPNR from the counter on database3 while the database2 insert
    // transaction stays open. ReadStoredClaimAnswer later orders lines by this number.
    const int32_t number = DrawCounterOnDatabase3(dm, "CLAIMLINES", "LOPNR");
    if (number < 1) {
      throw DatabaseError("HY000", "no line number could be drawn from FIELDCOUNTERS (CLAIMLINES, LOPNR)");
    }
    insert.ParamByName("FKLOPNR").SetAsInteger(fklopnr);
    insert.ParamByName("LOPNR").SetAsInteger(number);
    insert.ParamByName("ITEMID").SetAsInteger(row.itemId);
    insert.ParamByName("STATUS").SetAsString(row.status);
    // An approved line stores an empty string, not NULL. Reading back treats an empty comment as
    // absent.
    insert.ParamByName("REIMBURSMENTCOMMENT").SetAsString(row.comment);
    insert.ExecSQL();
  }
  transaction.Commit();
}

std::optional<tanden::SubmitClaimResponseFields> ReadStoredClaimAnswer(DataModule& dm, int32_t fklopnr) {
  // A head whose journal row is gone is still read (with an empty
  // request-id), so that its processing can finish it rather than it being
  // taken up again at every run.
  SqlQuery head(dm.database2, {"SELECT CLAIMHEAD.STATUS, CLAIMHEAD.CLAIMID, CLAIMHEAD.CLAIMAMOUNT, FK.REQUESTID",
                               "FROM CLAIMHEAD LEFT JOIN FK ON FK.FKLOPNR = CLAIMHEAD.FKLOPNR",
                               "WHERE CLAIMHEAD.FKLOPNR = :FKLOPNR"});
  head.ParamByName("FKLOPNR").SetAsInteger(fklopnr);
  head.Open();
  // With no CLAIMHEAD row for the number, nothing is returned and the lines are not read.
  if (head.IsEmpty()) return std::nullopt;

  tanden::SubmitClaimResponseFields answer;
  answer.requestId = head.FieldByName("REQUESTID").AsString();
  if (!head.FieldByName("CLAIMID").IsNull()) answer.claimId = tanden::Decimal(head.FieldByName("CLAIMID").AsString());
  // A NULL amount reads back as empty text and leaves claimAmount unset, just as the writer stores
  // a missing amount as NULL.
  if (const std::string amount = head.FieldByName("CLAIMAMOUNT").AsString(); !amount.empty()) {
    answer.claimAmount = tanden::Decimal(amount);
  }
  // Only STATUS is read back into claimStatus. FKGODKAND is not read.
  answer.claimStatus = tanden::ClaimStatusFromLetter(head.FieldByName("STATUS").AsString());
  head.Close();

  SqlQuery lines(dm.database2, {"SELECT ITEMID, STATUS, REIMBURSMENTCOMMENT FROM CLAIMLINES",
                                "WHERE FKLOPNR = :FKLOPNR ORDER BY LOPNR"});
  lines.ParamByName("FKLOPNR").SetAsInteger(fklopnr);
  // Lines come back in LOPNR order, the order their numbers were drawn in when they were written.
  for (lines.Open(); !lines.Eof(); lines.Next()) {
    tanden::ClaimItemResultType item;
    item.itemId = lines.FieldByName("ITEMID").AsString();
    item.status = tanden::ItemStatusFromLetter(lines.FieldByName("STATUS").AsString());
    if (std::string comment = lines.FieldByName("REIMBURSMENTCOMMENT").AsString(); !comment.empty()) {
      item.reimbursementComment = std::move(comment);
    }
    answer.itemResult.push_back(std::move(item));
  }
  return answer;
}

std::vector<int32_t> UnprocessedClaimHeads(DataModule& dm) {
  // A head whose PROCESSEDCOUNT is NULL is never listed, whatever its attempts.
  SqlQuery query(dm.database1, {"SELECT FKLOPNR FROM CLAIMHEAD",
                                "WHERE PROCESSEDCOUNT IS NOT NULL AND PROCESSEDCOUNT < :ATTEMPTS", "ORDER BY FKLOPNR"});
  query.ParamByName("ATTEMPTS").SetAsInteger(kClaimHeadAttempts);
  std::vector<int32_t> numbers;
  for (query.Open(); !query.Eof(); query.Next()) {
    numbers.push_back(static_cast<int32_t>(query.FieldByName("FKLOPNR").AsInteger()));
  }
  return numbers;
}

// Sets the count to the given value instead of adding to it, which the caller can use to mark a
// head as finished.
void SetClaimHeadProcessed(DataModule& dm, int32_t fklopnr, int32_t count, std::string_view message) {
  UpdateProcessed(dm, fklopnr,
                  {"UPDATE CLAIMHEAD SET PROCESSEDCOUNT = :PROCESSEDCOUNT, PROCESSEDMESSAGE = :PROCESSEDMESSAGE",
                   "WHERE FKLOPNR = :FKLOPNR"},
                  count, message);
}

// Adds 1 to the stored count. In SQL a NULL count plus 1 stays NULL, so such a head stays out of
// UnprocessedClaimHeads.
void CountClaimHeadAttempt(DataModule& dm, int32_t fklopnr, std::string_view message) {
  UpdateProcessed(dm, fklopnr,
                  {"UPDATE CLAIMHEAD SET PROCESSEDCOUNT = PROCESSEDCOUNT + 1, PROCESSEDMESSAGE = :PROCESSEDMESSAGE",
                   "WHERE FKLOPNR = :FKLOPNR"},
                  std::nullopt, message);
}

}  // namespace vardbro
