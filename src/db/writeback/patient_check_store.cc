/*
 * Stores a patient check's answer in database2: cheques, diagnoses and comments each as one
 * inserted row, and the high-cost contract as one row built up from several parts of the answer.
 * Every insert uses a shared query from WriteBackServices; InsertFor opens that query for the
 * patient and starts a new row, and PostAndClose finishes it. Amounts and dates that can be read
 * up front are parsed before InsertFor, so bad input throws before a row is started.
 * LockPatientForCheckStore and DeleteCheck come before the inserts, within the caller's open
 * transaction. DeleteRowsOf reuses one delete query and replaces its SQL on every call.
 */
#include "db/writeback/patient_check_store.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "db/query/database_time.h"
#include "db/query/statement_runner.h"
#include "db/schema/schema_probes.h"
#include "db/writeback/amount_text.h"
#include "db/writeback/write_dates.h"

namespace vardbro {

namespace {

// Dates of the high-cost protection up to this day number (1901-02-03) are
// FK's way of saying there is none.
constexpr int kLastDayWithoutHighCostPeriod = 400;

std::string YesNo(bool value) { return value ? "T" : "F"; }

// Opens the patient's rows of a store table and starts a new one.
SqlQuery& InsertFor(SqlQuery& query, int32_t patientnr) {
  // Closed first so that the shared query can be re-bound; its first parameter is taken to be the
  // patient number.
  query.Close();
  query.Parameters().front().SetAsInteger(patientnr);
  query.Open();
  // The new row belongs to the freshly opened dataset and stays unsaved until Post.
  query.Insert();
  query.FieldByName("PATIENTNR").SetAsInteger(patientnr);
  return query;
}

void PostAndClose(SqlQuery& query) {
  query.Post();
  query.Close();
}

void DeleteRowsOf(const WriteBackServices& writeBack, const std::string& table, int32_t patientnr) {
  SqlQuery& query = writeBack.queries.deletePatientCheck;
  // The table name is joined into the SQL text, so only the fixed names passed by DeleteCheck
  // reach it.
  query.SetSQL({"delete from " + table + " where patientnr=:patientnr"});
  query.ParamByName("patientnr").SetAsInteger(patientnr);
  query.ExecSQL();
}

void WriteHighCostPeriod(SqlQuery& query, const tanden::HighCostDetails2Type& details) {
  // Each date is stored only when its day number is above kLastDayWithoutHighCostPeriod; otherwise
  // the column is cleared, which is how FK's "no period" date becomes NULL.
  for (const auto& [column, date] : {std::pair{"HCPSTARTDATE", details.startDate}, {"HCPENDDATE", details.endDate}}) {
    const DateTimeValue value = FromAnswerDate(date);
    if (DayNumber(value) > kLastDayWithoutHighCostPeriod) {
      query.FieldByName(column).SetAsDateTime(value);
    } else {
      query.FieldByName(column).Clear();
    }
  }
  // The last treatment date is stored without that threshold.
  query.FieldByName("LASTTREATMDATE").SetAsDateTime(FromAnswerDate(details.lastTreatmentDate));
}

void WriteSpecialDentalCare(const WriteBackServices& writeBack, SqlQuery& query,
                            const std::optional<tanden::PreAssessmentStb>& decision,
                            const std::optional<tanden::Decimal>& amountAvailable) {
  // All four columns are cleared first, so any part the answer leaves out ends as NULL.
  for (const char* column : {"STB_AMOUNT", "STB_END_DATE", "STB_START_DATE", "STBID"})
    query.FieldByName(column).Clear();
  if (amountAvailable) {
    // FK's own STB amount is parsed here and throws std::invalid_argument if it is not an amount;
    // at that point the row has not been posted.
    query.FieldByName("STB_AMOUNT").SetAsCurrency(AmountFromText(amountAvailable->Text(), "stb-amount-available"));
  }
  if (!decision) return;
  if (!decision->paStbId.Text().empty()) query.FieldByName("STBID").SetAsString(decision->paStbId.Text());
  const FieldValue start = AnswerDateOrNull(decision->validFrom);
  const FieldValue end = AnswerDateOrNull(decision->validTo);
  query.FieldByName("STB_START_DATE").SetValue(start);
  query.FieldByName("STB_END_DATE").SetValue(end);
  // The configured maximum is a fallback only: FK gave no amount and the decision has both dates.
  if (amountAvailable || start.IsNull() || end.IsNull()) return;
  const int today = DayNumber(DatabaseToday(writeBack.clock));
  // Both comparisons are strict. A decision that starts today or ends today gets no amount; one
  // that started yesterday and ends tomorrow does.
  if (DayNumber(start.AsDateTime()) < today && today < DayNumber(end.AsDateTime())) {
    // -1 is the store's "no such setting": then there is no amount to give.
    const int32_t maxStbAmount = writeBack.readSetting("FKSETTINGS", "MAXSTBAMOUNT");
    if (maxStbAmount >= 0) query.FieldByName("STB_AMOUNT").SetAsInteger(maxStbAmount);
  }
}

void WriteSubscription(const WriteBackServices& writeBack, SqlQuery& query,
                       const tanden::SubscriptionShow2Type& subscription) {
  // CONTRACT_ID is always written; the care-provider id and the price are optional, and a failure
  // to read them is logged without stopping the row.
  query.FieldByName("CONTRACT_ID").SetAsString(subscription.contractId.Text());
  if (subscription.careProviderId) {
    const std::string& id = subscription.careProviderId->Text();
    if (tanden::IsDecimalText(id)) {
      query.FieldByName("CARE_PROV_ID").SetAsString(id);
    } else {
      // The column is not set, so the new row keeps it empty.
      writeBack.report.LogError("ERROR in FKCostContract_Insert_2b.subscription.care_provider_id.DecimalString: \"" +
                                    id + "\" is not a number",
                                "GeneralError_");
    }
  }
  if (subscription.price) {
    try {
      // Only std::invalid_argument from the price parse is caught; any other error still reaches
      // the caller.
      query.FieldByName("CONTRACT_PRICE").SetAsCurrency(AmountFromText(subscription.price->Text(), "price"));
    } catch (const std::invalid_argument& error) {
      writeBack.report.LogError(
          std::string("ERROR in FKCostContract_Insert_2b.strtofloat(subscription.price.DecimalString): ") +
              error.what(),
          "GeneralError_");
    }
  }
  query.FieldByName("START_DATE").SetAsDateTime(FromAnswerDate(subscription.startDate));
  query.FieldByName("END_DATE").SetAsDateTime(FromAnswerDate(subscription.endDate));
}

}  // namespace

bool LockPatientForCheckStore(const WriteBackServices& writeBack, int32_t patientnr) {
  // Checked first because, with no transaction open, the lock would end together with the
  // statement.
  if (!writeBack.database2.InTransaction()) {
    throw std::logic_error("LockPatientForCheckStore needs the store's transaction open on Database2");
  }
  // The two servers have no row lock in common. Each of these conflicts only
  // with itself and with writers of the row: SQL Server's update lock lets
  // readers share the row, and PostgreSQL's NO KEY UPDATE lets rows that
  // refer to the patient be written meanwhile.
  const char* statement = writeBack.database2.ServerDialect() == Dialect::PostgreSQL
                              ? "SELECT PATIENTNR FROM KUNDER WHERE PATIENTNR = ? FOR NO KEY UPDATE"
                              : "SELECT PATIENTNR FROM KUNDER WITH (UPDLOCK, ROWLOCK) WHERE PATIENTNR = ?";
  // The lock is held as long as a row came back; a patient who is not in KUNDER gives an empty
  // result and false.
  return !RunStatement(writeBack.database2, statement, {BoundValue::Integer(patientnr)}).rows.empty();
}

void DeleteCheck(const WriteBackServices& writeBack, int32_t patientnr) {
  DeleteRowsOf(writeBack, "fkcheck", patientnr);
  DeleteRowsOf(writeBack, "FKHIGHCOSTCONTRACT", patientnr);
  DeleteRowsOf(writeBack, "FKDIAGNOSIS", patientnr);
  // Probed on every call, so a practice database without FKCHECKCOMMENTS still has its other three
  // tables cleared.
  if (TableExists(writeBack.tableProbe, "FKCHECKCOMMENTS")) DeleteRowsOf(writeBack, "FKCHECKCOMMENTS", patientnr);
}

void InsertPatientCheck(const WriteBackServices& writeBack, int32_t patientnr, int32_t nr, const tanden::ATBType& atb) {
  // The amount and both dates are read before the row is started, so a bad value inserts nothing.
  const Currency amount = AmountFromText(atb.amount.Text(), "atb amount");
  const FieldValue start = AnswerDateOrNull(atb.startDate);
  const FieldValue end = AnswerDateOrNull(atb.endDate);
  SqlQuery& query = InsertFor(writeBack.queries.patientCheck, patientnr);
  query.FieldByName("NR").SetAsInteger(nr);
  query.FieldByName("ATB_AMOUNT").SetAsCurrency(amount);
  query.FieldByName("ATB_START_DATE").SetValue(start);
  query.FieldByName("ATB_END_DATE").SetValue(end);
  // used is stored as "T" or "F".
  query.FieldByName("ATB_USED").SetAsString(YesNo(atb.used));
  PostAndClose(query);
}

void InsertCheckDiagnosis(const WriteBackServices& writeBack, int32_t patientnr, int32_t nr,
                          std::string_view diagnosis) {
  SqlQuery& query = InsertFor(writeBack.queries.checkDiagnoses, patientnr);
  // These tables' field names are given in lower case, as the queries expose them.
  query.FieldByName("nr").SetAsInteger(nr);
  query.FieldByName("diagnos").SetAsString(std::string(diagnosis));
  PostAndClose(query);
}

void InsertCheckComment(const WriteBackServices& writeBack, int32_t patientnr, int32_t nr,
                        const tanden::CommentaryType& commentary) {
  SqlQuery& query = InsertFor(writeBack.queries.checkComments, patientnr);
  query.FieldByName("nr").SetAsInteger(nr);
  query.FieldByName("id").SetAsString(commentary.id);
  query.FieldByName("code").SetAsString(commentary.code);
  query.FieldByName("commentary").SetAsString(commentary.commentary);
  PostAndClose(query);
}

void InsertHighCostContract(const WriteBackServices& writeBack, int32_t patientnr, bool eligible,
                            const std::optional<tanden::PreAssessmentStb>& preAssessmentStb,
                            const std::optional<tanden::Decimal>& stbAmountAvailable,
                            const std::optional<tanden::SubscriptionShow2Type>& subscription,
                            const tanden::HighCostDetails2Type& highCostDetails, const tanden::Date& birthDate) {
  // Parsed before InsertFor; the dates after it are converted only once the row has been started.
  const Currency highCostAmount = AmountFromText(highCostDetails.amount.Text(), "high-cost amount");
  SqlQuery& query = InsertFor(writeBack.queries.highCostContracts, patientnr);
  query.FieldByName("BIRTH_DATE").SetAsDateTime(FromAnswerDate(birthDate));
  query.FieldByName("ELIGIBILITY_STATUS").SetAsString(YesNo(eligible));
  query.FieldByName("HIGH_COST_AMOUNT").SetAsCurrency(highCostAmount);
  WriteHighCostPeriod(query, highCostDetails);
  // Runs after the fixed columns because it may clear columns and read the clock and a setting.
  WriteSpecialDentalCare(writeBack, query, preAssessmentStb, stbAmountAvailable);
  if (subscription) WriteSubscription(writeBack, query, *subscription);
  // UPDATE_DATE comes from writeBack.clock, which makes it fixed in tests.
  query.FieldByName("UPDATE_DATE").SetAsDateTime(DatabaseNow(writeBack.clock));
  PostAndClose(query);
}

}  // namespace vardbro
