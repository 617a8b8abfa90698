/*
 * Does the daily check's work for one patient straight over ODBC and libcurl, on the one
 * connection the constructor opens. BookedOn lists the patients booked on a day. Check reads a
 * patient, draws a journal number from the BENCH counter, writes the journal row, posts the
 * request CheckEnvelope builds, and then replaces the stored check data in one transaction.
 * AddDirectJournalCounter must have created the counter row before the first Check.
 */
#include "patient_bench/direct_check.h"

#include <stdexcept>

#include "db/odbc/transaction.h"
#include "db/query/statement_runner.h"
#include "tanden/model/elements.h"
#include "tanden/model/message_writer.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/transport/soap_envelope.h"
#include "util/clean_id.h"

namespace vardbro::patient_bench {

namespace {

std::string CheckEnvelope(const std::string& identity, int64_t number) {
  tanden::CheckPatientRequestV5 request;
  char id[40];
  // The request id is a fixed prefix followed by the number padded with zeros to twelve digits, so
  // each journal number gives an id of its own; 5000001 ends in 000005000001.
  std::snprintf(id, sizeof id, "c4ec4000-0000-4000-8000-%012lld", static_cast<long long>(number));
  request.requestId = id;
  request.organizationNumber = tanden::Decimal("5566778899");
  request.vendorName = "Norvida AB";
  request.productName = "Norvida Vardbro 2017";
  request.versionNumber = "bench";
  request.userId = "191212121212";
  request.socialSecurityNumber = identity;
  return SoapRequestEnvelope(tanden::WriteMessageText(request, tanden::TandenHosts{}.TypesNamespace()));
}

}  // namespace

void AddDirectJournalCounter(const std::string& connectionString) {
  Connection connection;
  connection.Open(connectionString);
  // The counter starts at 5000000, so the first Check gets journal number 5000001.
  RunStatement(connection,
               "INSERT INTO FIELDCOUNTERS (TABLENAME, FIELDNAME, COUNTER) VALUES ('BENCH', 'FKLOPNR', 5000000)", {});
}

DirectCheck::DirectCheck(const std::string& connectionString, const claims_bench::AgencyAccess& agency,
                         std::string soapAction)
    : agency_(agency), soapAction_(std::move(soapAction)) {
  connection_.Open(connectionString);
}

std::vector<int> DirectCheck::BookedOn(const std::string& day) {
  const StatementResult booked = RunStatement(
      connection_,
      "SELECT PATIENTNR FROM TB, KUNDER WHERE DATUM = CAST(? AS DATE) AND STATUS = 1 AND BOKLOPNR = PATIENTNR",
      {BoundValue::Text(day)});
  std::vector<int> patients;
  // There is no ORDER BY, so the patients come in whatever order the database returns; each
  // PATIENTNR is narrowed to int.
  for (const ResultRow& row : booked.rows) patients.push_back(static_cast<int>(row[0].AsInteger()));
  return patients;
}

void DirectCheck::Check(int patientnr) {
  const StatementResult patient =
      RunStatement(connection_,
                   "SELECT PERSONNR, FOREIGN_ID, KOD, FODELSEDAG, F_RNAMN, EFTERNAMN FROM KUNDER LEFT OUTER JOIN LAND "
                   "ON KUNDER.LAND = LAND.LOPNR WHERE PATIENTNR = ?",
                   {BoundValue::Integer(patientnr)});
  // Exactly one row is required, since the personal number and birth date below are read from it.
  if (patient.rows.size() != 1) throw std::runtime_error("no patient " + std::to_string(patientnr));
  // The increment and the read are one statement, so each Check gets the next number; without the
  // counter row, rows.at(0) throws.
  const int64_t fklopnr =
      RunStatement(connection_,
                   "UPDATE FIELDCOUNTERS SET COUNTER = COUNTER + 1 WHERE TABLENAME = 'BENCH' AND FIELDNAME = 'FKLOPNR' "
                   "RETURNING COUNTER",
                   {})
          .rows.at(0)
          .at(0)
          .AsInteger();
  RunStatement(connection_, "INSERT INTO FK (FKLOPNR, REQUESTID, TID) VALUES (?, ?, CURRENT_TIMESTAMP)",
               {BoundValue::Integer(fklopnr), BoundValue::Text("bench-" + std::to_string(fklopnr))});

  // The exchange runs outside the transaction; only the deletes and inserts below it are committed
  // together.
  agency_.Post(soapAction_, CheckEnvelope(CleanId(patient.rows[0][0].AsString()), fklopnr));

  Transaction transaction(connection_);
  for (const char* table : {"FKHIGHCOSTCONTRACT", "FKCHECK", "FKDIAGNOSIS", "FKCHECKCOMMENTS"}) {
    RunStatement(connection_, std::string("DELETE FROM ") + table + " WHERE PATIENTNR = ?",
                 {BoundValue::Integer(patientnr)});
  }
  RunStatement(connection_,
               "INSERT INTO FKHIGHCOSTCONTRACT (PATIENTNR, BIRTH_DATE, ELIGIBILITY_STATUS, HIGH_COST_AMOUNT, "
               "HCPSTARTDATE, HCPENDDATE, LASTTREATMDATE, UPDATE_DATE) VALUES (?, ?, 'T', 0, CURRENT_DATE, "
               "CURRENT_DATE + 364, CURRENT_DATE, CURRENT_TIMESTAMP)",
               {BoundValue::Integer(patientnr), {ParamType::DateTime, patient.rows[0][3]}});
  RunStatement(connection_,
               "INSERT INTO FKCHECK (PATIENTNR, NR, ATB_AMOUNT, ATB_START_DATE, ATB_END_DATE, ATB_USED) "
               "VALUES (?, 1, 300, CURRENT_DATE, CURRENT_DATE + 729, 'F')",
               {BoundValue::Integer(patientnr)});
  transaction.Commit();
}

}  // namespace vardbro::patient_bench
