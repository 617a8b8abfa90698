/*
 * Records quick-request progress on FK's QUICKREQUESTCOUNT. The poll count and the final mark edit
 * the row through the shared journalRowOnDatabase4 query: errors are cancelled and logged, and the
 * query is closed in all cases. SetQuickRequestDone instead runs a direct update inside
 * database2's open transaction, and its errors reach the caller. The clinic look-up reads through
 * clinicIdOfRequest.
 */
#include "db/journal/quick_requests.h"

#include <exception>

namespace vardbro {

namespace {

// Opens the quick request's row on journalRowOnDatabase4; false when there is none.
bool OpenQuickRequest(DataModule& dm, int32_t fklopnr) {
  SqlQuery& query = dm.journal.journalRowOnDatabase4;
  // Closing first makes the open reread the row for this number instead of staying on the last
  // one.
  query.Close();
  query.ParamByName("FKLOPNR").SetAsInteger(fklopnr);
  query.Open();
  return !query.IsEmpty();
}

void SetQuickRequestCount(DataModule& dm, int64_t count) {
  SqlQuery& query = dm.journal.journalRowOnDatabase4;
  query.Edit();
  query.FieldByName("QUICKREQUESTCOUNT").SetAsInteger(count);
  query.Post();
}

}  // namespace

void CountQuickRequestPoll(DataModule& dm, int32_t journalRow) {
  try {
    if (OpenQuickRequest(dm, journalRow)) {
      // The new count is the row's value plus one. For example, 9 becomes 10, and
      // pendingQuickRequests then no longer lists the row.
      SetQuickRequestCount(dm, dm.journal.journalRowOnDatabase4.FieldByName("QUICKREQUESTCOUNT").AsInteger() + 1);
    }
  } catch (const std::exception& error) {
    // Cancel drops an edit left pending by the failure before the query is closed.
    dm.journal.journalRowOnDatabase4.Cancel();
    dm.LogError(std::string("Error in QuickRequest_IncreaseCounter: ") + error.what(), "GeneralError_");
  }
  dm.journal.journalRowOnDatabase4.Close();
}

void MarkQuickRequestDone(DataModule& dm, int32_t journalRow, int32_t status) {
  try {
    if (OpenQuickRequest(dm, journalRow)) SetQuickRequestCount(dm, status);
  } catch (const std::exception& error) {
    dm.journal.journalRowOnDatabase4.Cancel();
    dm.LogError(std::string("Error in QuickRequest_MarkAsDone: ") + error.what(), "GeneralError_");
  }
  dm.journal.journalRowOnDatabase4.Close();
}

void SetQuickRequestDone(DataModule& dm, int32_t journalRow, int32_t status) {
  // A query of its own on database2, not the shared database4 one, so the update joins the
  // caller's transaction there.
  SqlQuery query(dm.database2,
                 std::vector<std::string>{"update FK set QUICKREQUESTCOUNT = :status where FKLOPNR = :fklopnr"});
  query.ParamByName("status").SetAsInteger(status);
  query.ParamByName("fklopnr").SetAsInteger(journalRow);
  query.ExecSQL();
}

std::string GetClinicIdViaRequestId(DataModule& dm, std::string_view requestId) {
  // An empty request-id returns before any query runs.
  if (requestId.empty()) return {};
  SqlQuery& query = dm.journal.clinicIdOfRequest;
  std::string clinicId;
  try {
    query.Close();
    query.ParamByName("requestid").SetAsString(std::string(requestId));
    query.Open();
    if (!query.IsEmpty()) clinicId = query.FieldByName("LEVNR1").AsString();
  } catch (const std::exception& error) {
    dm.LogError(std::string("Error in GetClinicIdViaRequestId: ") + error.what(), "GeneralError_");
  }
  query.Close();
  return clinicId;
}

}  // namespace vardbro
