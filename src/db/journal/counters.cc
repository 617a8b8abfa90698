#include "db/journal/counters.h"

#include <chrono>
#include <exception>

namespace vardbro {

namespace {

constexpr int kCounterAttempts = 3;
constexpr std::chrono::milliseconds kCounterRetryWait{500};

void RollbackQuietly(TDM2& dm, int dbId) noexcept {
  try {
    dm.Trans_Rollback(dbId);
  } catch (const std::exception&) {
    // A connection that cannot roll back has lost its transaction anyway.
  }
}

int32_t AdvanceCounter(TDM2& dm, TNVAdoQuery& query, int dbId, std::string_view table, std::string_view field) {
  query.Close();
  query.ParamByName("tablename").SetAsString(std::string(table));
  query.ParamByName("fieldname").SetAsString(std::string(field));
  dm.Trans_Begin(dbId);
  query.Open();
  int32_t number = 1;
  if (query.RecordCount() == 1) {
    number = static_cast<int32_t>(query.FieldByName("COUNTER").AsInteger() + 1);
    query.Edit();
  } else {
    query.Insert();
    query.FieldByName("TABLENAME").SetAsString(std::string(table));
    query.FieldByName("FIELDNAME").SetAsString(std::string(field));
  }
  query.FieldByName("COUNTER").SetAsInteger(number);
  query.Post();
  dm.Trans_Commit(dbId);
  return number;
}

int32_t IncreaseCounter(TDM2& dm, TNVAdoQuery& query, int dbId, std::string_view table, std::string_view field) {
  int32_t number = -1;
  for (int attempt = 1; attempt <= kCounterAttempts; ++attempt) {
    try {
      number = AdvanceCounter(dm, query, dbId, table, field);
      break;
    } catch (const std::exception&) {
      query.Cancel();
      RollbackQuietly(dm, dbId);
      if (attempt < kCounterAttempts) dm.clock().SleepFor(kCounterRetryWait);
    }
  }
  dm.HTTPRIOTag = number;
  return number;
}

// Opens the settings row of the pair in a fresh transaction on Database4;
// true when it exists (the query then stands on it).
bool OpenSetting(TDM2& dm, std::string_view header, std::string_view item) {
  RollbackQuietly(dm, 4);
  dm.Trans_Begin(4);
  TNVAdoQuery& query = dm.QGETSETDATATEXT;
  query.SetSQL({"SELECT * FROM FIELDCOUNTERS WHERE TABLENAME =:tablename AND FIELDNAME =:fieldname"});
  query.ParamByName("tablename").SetDataType(ParamType::Text);
  query.ParamByName("fieldname").SetDataType(ParamType::Text);
  query.ParamByName("tablename").SetAsString(std::string(header));
  query.ParamByName("fieldname").SetAsString(std::string(item));
  query.Open();
  return query.Locate("TABLENAME;FIELDNAME", {FieldValue::Text(std::string(header)), FieldValue::Text(std::string(item))});
}

void CloseSetting(TDM2& dm) noexcept {
  dm.QGETSETDATATEXT.Close();
  RollbackQuietly(dm, 4);
}

}  // namespace

int32_t increaseCounterFieldDB2(TDM2& dm, std::string_view table, std::string_view field) {
  return IncreaseCounter(dm, dm.lopnrQuerydb2, 2, table, field);
}

int32_t increaseCounterFieldDB3(TDM2& dm, std::string_view table, std::string_view field) {
  return IncreaseCounter(dm, dm.lopnrQuerydb3, 3, table, field);
}

int32_t GetDataText(TDM2& dm, std::string_view header, std::string_view item) {
  int32_t value = -1;
  try {
    if (OpenSetting(dm, header, item)) value = static_cast<int32_t>(dm.QGETSETDATATEXT.FieldByName("COUNTER").AsInteger());
  } catch (const std::exception& error) {
    dm.Log_Error(std::string("Error in GetDataText: ") + error.what(), "Settings_");
    value = -1;
  }
  CloseSetting(dm);
  return value;
}

void SetDataText(TDM2& dm, std::string_view header, std::string_view item, int32_t value) {
  TNVAdoQuery& query = dm.QGETSETDATATEXT;
  try {
    if (OpenSetting(dm, header, item)) {
      query.Edit();
    } else {
      query.Insert();
      query.FieldByName("TABLENAME").SetAsString(std::string(header));
      query.FieldByName("FIELDNAME").SetAsString(std::string(item));
    }
    query.FieldByName("COUNTER").SetAsInteger(value);
    query.Post();
    dm.Trans_Commit(4);
  } catch (const std::exception& error) {
    query.Cancel();
    dm.Log_Error(std::string("Error in SetDataText: ") + error.what(), "Settings_");
  }
  CloseSetting(dm);
}

}  // namespace vardbro
