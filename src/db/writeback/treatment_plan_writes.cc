/*
 * Writes treatment-plan, therapy and visit state and FK's answers through shared prepared queries
 * in writeBack.queries, each filled by parameter name and executed. Text from FK is converted
 * before any parameter of the call is set. Nullable parameters are cleared and typed on every
 * call, because the queries are shared and would otherwise keep the previous call's value.
 * Approval and visit dates use DatabaseToday, a day without time.
 */
#include "db/writeback/treatment_plan_writes.h"

#include "db/query/database_time.h"
#include "db/writeback/amount_text.h"
#include "db/writeback/integer_text.h"
#include "tanden/model/status_letters.h"

namespace vardbro {

namespace {

// Gives the T/F letters written to FKGODKAND.
std::string YesNo(bool value) { return value ? "T" : "F"; }

// An amount FK did not give is written as NULL, never as the amount of an
// earlier write of the same module.
void SetAmountOrNull(QueryParameter& parameter, const std::optional<Currency>& amount) {
  // The type is set explicitly because, with no amount, no setter gives the cleared parameter one.
  parameter.Clear();
  parameter.SetDataType(ParamType::Currency);
  if (amount) parameter.SetAsCurrency(*amount);
}

}  // namespace

void UpdatePlan(const WriteBackServices& writeBack, const PlanUpdate& update) {
  // Converted before the query is touched; with no amount the claimamount parameter stays NULL.
  const std::optional<Currency> amount = AmountWhenGiven(update.claimAmount, "claim amount of the treatment plan");
  SqlQuery& query = writeBack.queries.updatePlan;
  query.ParamByName("terapiplannr").SetAsInteger(update.terapiplannr);
  query.ParamByName("fklopnr").SetAsInteger(update.fklopnr);
  SetAmountOrNull(query.ParamByName("claimamount"), amount);
  QueryParameter& approved = query.ParamByName("senastegodkand");
  approved.Clear();
  approved.SetDataType(ParamType::DateTime);
  // When the plan was not approved today senastegodkand stays NULL; what NULL does to the column
  // is up to the query's statement.
  if (update.approvedToday) approved.SetAsDateTime(DatabaseToday(writeBack.clock));
  QueryParameter& flag = query.ParamByName("fhpflagg");
  flag.Clear();
  flag.SetDataType(ParamType::Text);
  // With no flag the parameter stays a typed NULL text.
  if (update.fhpFlag) flag.SetAsString(*update.fhpFlag);
  query.ExecSQL();
}

void SetPlanTherapyApproval(const WriteBackServices& writeBack, int32_t planNumber, bool approved,
                            int32_t therapyNumber) {
  SqlQuery& query = writeBack.queries.setPlanTherapyApproval;
  query.ParamByName("fkgodkand").SetAsString(YesNo(approved));
  query.ParamByName("terapiplannr").SetAsInteger(planNumber);
  query.ParamByName("uniknr").SetAsInteger(therapyNumber);
  query.ExecSQL();
}

void ApprovePlanTherapies(const WriteBackServices& writeBack, int32_t planNumber,
                          const std::vector<std::string>& therapyNumbers) {
  std::vector<int32_t> therapies;
  therapies.reserve(therapyNumbers.size());
  // Every number is converted before the first write, so a failing conversion leaves all therapies
  // of the plan as they were.
  for (const std::string& text : therapyNumbers) therapies.push_back(RowNumberFromText(text, "therapy number"));
  for (const int32_t uniknr : therapies) SetPlanTherapyApproval(writeBack, planNumber, true, uniknr);
}

void SetPlanTherapyItemId(const WriteBackServices& writeBack, int32_t itemId, int32_t therapyNumber) {
  SqlQuery& query = writeBack.queries.setPlanTherapyItemId;
  query.ParamByName("itemid").SetAsInteger(itemId);
  query.ParamByName("uniknr").SetAsInteger(therapyNumber);
  query.ExecSQL();
}

void WritePlanTherapyVerdict(const WriteBackServices& writeBack, int32_t planNumber, std::string_view itemIdText,
                             tanden::PAClaimItemStatusType itemStatus, std::string_view comment) {
  const int32_t itemId = RowNumberFromText(itemIdText, "item-id of the pre-assessment answer");
  // The same letter goes to BOOLPARAM and STATUS; only "D" keeps FK's comment, every other letter
  // writes an empty one.
  const std::string letter = tanden::PAItemStatusLetter(itemStatus);
  SqlQuery& query = writeBack.queries.setPlanTherapyVerdict;
  query.ParamByName("BOOLPARAM").SetAsString(letter);
  query.ParamByName("STATUS").SetAsString(letter);
  query.ParamByName("REIMBURSMENTCOMMENT").SetAsString(letter == "D" ? std::string(comment) : std::string());
  query.ParamByName("TERAPIPLANNR").SetAsInteger(planNumber);
  query.ParamByName("itemid").SetAsInteger(itemId);
  query.ExecSQL();
}

void MarkVisitSent(const WriteBackServices& writeBack, int32_t journalRow, int32_t visitNumber, int32_t planNumber) {
  SqlQuery& query = writeBack.queries.markVisitSent;
  query.ParamByName("fklopnr").SetAsInteger(journalRow);
  // The visit's sent date is today's date, not the current moment used for the forms.
  query.ParamByName("skickatdatum").SetAsDateTime(DatabaseToday(writeBack.clock));
  query.ParamByName("terapiplannr").SetAsInteger(planNumber);
  query.ParamByName("tillfallenr").SetAsInteger(visitNumber);
  query.ExecSQL();
}

void WriteVisitAnswer(const WriteBackServices& writeBack, int32_t journalRow, int32_t visitNumber,
                      std::string_view claimAmount, bool fkApproved) {
  const std::optional<Currency> amount = AmountWhenGiven(claimAmount, "claim amount of the visit");
  SqlQuery& query = writeBack.queries.setVisitAnswer;
  SetAmountOrNull(query.ParamByName("claimamount"), amount);
  query.ParamByName("fkgodkand").SetAsString(YesNo(fkApproved));
  query.ParamByName("svarsdatum").SetAsDateTime(DatabaseToday(writeBack.clock));
  query.ParamByName("fklopnr").SetAsInteger(journalRow);
  query.ParamByName("tillfallenr").SetAsInteger(visitNumber);
  query.ExecSQL();
}

}  // namespace vardbro
