#include "db/journal/quick_requests.h"

#include <exception>

namespace vardbro {

namespace {

// Opens the quick request's row on ADOQFKDB4; false when there is none.
bool OpenQuickRequest(DataModule& dm, int32_t fklopnr) {
  SqlQuery& query = dm.journal.ADOQFKDB4;
  query.Close();
  query.ParamByName("FKLOPNR").SetAsInteger(fklopnr);
  query.Open();
  return !query.IsEmpty();
}

void SetQuickRequestCount(DataModule& dm, int64_t count) {
  SqlQuery& query = dm.journal.ADOQFKDB4;
  query.Edit();
  query.FieldByName("QUICKREQUESTCOUNT").SetAsInteger(count);
  query.Post();
}

}  // namespace

void QuickRequest_IncreaseCounter(DataModule& dm, int32_t iFKLopNr) {
  try {
    if (OpenQuickRequest(dm, iFKLopNr)) {
      SetQuickRequestCount(dm, dm.journal.ADOQFKDB4.FieldByName("QUICKREQUESTCOUNT").AsInteger() + 1);
    }
  } catch (const std::exception& error) {
    dm.journal.ADOQFKDB4.Cancel();
    dm.LogError(std::string("Error in QuickRequest_IncreaseCounter: ") + error.what(), "GeneralError_");
  }
  dm.journal.ADOQFKDB4.Close();
}

void QuickRequest_MarkAsDone(DataModule& dm, int32_t iFKLopNr, int32_t iStatus) {
  try {
    if (OpenQuickRequest(dm, iFKLopNr)) SetQuickRequestCount(dm, iStatus);
  } catch (const std::exception& error) {
    dm.journal.ADOQFKDB4.Cancel();
    dm.LogError(std::string("Error in QuickRequest_MarkAsDone: ") + error.what(), "GeneralError_");
  }
  dm.journal.ADOQFKDB4.Close();
}

void QuickRequest_SetDone(DataModule& dm, int32_t iFKLopNr, int32_t iStatus) {
  SqlQuery query(dm.Database2,
                 std::vector<std::string>{"update FK set QUICKREQUESTCOUNT = :status where FKLOPNR = :fklopnr"});
  query.ParamByName("status").SetAsInteger(iStatus);
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ExecSQL();
}

std::string GetClinicIdViaRequestId(DataModule& dm, std::string_view requestId) {
  if (requestId.empty()) return {};
  SqlQuery& query = dm.journal.qryFKGetClinicIdViaRequestId;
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
