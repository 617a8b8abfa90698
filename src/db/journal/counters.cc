#include "db/journal/counters.h"

#include <chrono>
#include <exception>

#include "db/odbc/transaction.h"
#include "util/scope_exit.h"

namespace vardbro {

namespace {

constexpr int kCounterAttempts = 3;
constexpr std::chrono::milliseconds kCounterRetryWait{500};

// The number is drawn by one UPDATE of the counter: the row stays locked
// until the commit, so concurrent drawers wait for each other and each gets
// the next number (read back in the same transaction) instead of failing on
// a row another changed since it was read. The counter's unit is its own:
// the number stays drawn whatever becomes of the work it was drawn for.
int32_t AdvanceCounter(SqlQuery& query, std::string_view table, std::string_view field) {
  Connection& connection = query.GetConnection();
  Transaction counter(connection, OwnUnit{"the counter"});
  SqlQuery advance(connection);
  advance.SetSQL({"UPDATE FIELDCOUNTERS SET COUNTER = COALESCE(COUNTER, 0) + 1",
                  "WHERE TABLENAME =:tablename AND FIELDNAME =:fieldname"});
  advance.ParamByName("tablename").SetAsString(std::string(table));
  advance.ParamByName("fieldname").SetAsString(std::string(field));
  const int64_t advanced = advance.ExecSQL();
  query.Close();
  query.ParamByName("tablename").SetAsString(std::string(table));
  query.ParamByName("fieldname").SetAsString(std::string(field));
  query.Open();
  int32_t number = 1;
  if (advanced != 0 && query.RecordCount() == 1) {
    number = static_cast<int32_t>(query.FieldByName("COUNTER").AsInteger());
  } else {
    // The first number of a new counter; a concurrent first insert fails
    // on the key and is tried again, then finding the row.
    query.Insert();
    query.FieldByName("TABLENAME").SetAsString(std::string(table));
    query.FieldByName("FIELDNAME").SetAsString(std::string(field));
    query.FieldByName("COUNTER").SetAsInteger(number);
    query.Post();
  }
  query.Close();
  counter.Commit();
  return number;
}

int32_t IncreaseCounter(DataModule& dm, SqlQuery& query, std::string_view table, std::string_view field) {
  int32_t number = -1;
  for (int attempt = 1; attempt <= kCounterAttempts; ++attempt) {
    try {
      number = AdvanceCounter(query, table, field);
      break;
    } catch (const TransactionAlreadyOpen&) {
      // A fault of the caller, the same at every attempt.
      throw;
    } catch (const std::exception&) {
      query.Cancel();
      if (attempt < kCounterAttempts) dm.ModuleClock().SleepFor(kCounterRetryWait);
    }
  }
  return number;
}

// The settings store works in a unit of its own on database4.
constexpr OwnUnit kSettingsStore{"the settings store"};

// Opens the settings row of the pair; true when it exists (the query then
// stands on it).
bool OpenSetting(DataModule& dm, std::string_view header, std::string_view item) {
  SqlQuery& query = dm.journal.settingsStore;
  query.SetSQL({"SELECT * FROM FIELDCOUNTERS WHERE TABLENAME =:tablename AND FIELDNAME =:fieldname"});
  query.ParamByName("tablename").SetDataType(ParamType::Text);
  query.ParamByName("fieldname").SetDataType(ParamType::Text);
  query.ParamByName("tablename").SetAsString(std::string(header));
  query.ParamByName("fieldname").SetAsString(std::string(item));
  query.Open();
  return query.Locate("TABLENAME;FIELDNAME",
                      {FieldValue::Text(std::string(header)), FieldValue::Text(std::string(item))});
}

// The COUNTER of the pair's row, -1 when there is none.
int32_t ReadSetting(DataModule& dm, std::string_view header, std::string_view item) {
  SqlQuery& query = dm.journal.settingsStore;
  const ScopeExit closed([&query] { query.Close(); });
  return OpenSetting(dm, header, item) ? static_cast<int32_t>(query.FieldByName("COUNTER").AsInteger()) : -1;
}

}  // namespace

int32_t DrawCounterOnDatabase2(DataModule& dm, std::string_view table, std::string_view field) {
  return IncreaseCounter(dm, dm.journal.countersOnDatabase2, table, field);
}

int32_t DrawCounterOnDatabase3(DataModule& dm, std::string_view table, std::string_view field) {
  return IncreaseCounter(dm, dm.journal.countersOnDatabase3, table, field);
}

int32_t GetDataText(DataModule& dm, std::string_view header, std::string_view item) {
  try {
    const Transaction settings(dm.database4, kSettingsStore);
    return ReadSetting(dm, header, item);
  } catch (const std::exception& error) {
    ReportDataTextError(dm, error.what());
    return -1;
  }
}

DataTextRead ReadDataText(DataModule& dm, std::string_view header, std::string_view item) {
  try {
    return DataTextRead{ReadSetting(dm, header, item), {}};
  } catch (const std::exception& error) {
    return DataTextRead{-1, error.what()};
  }
}

void ReportDataTextError(DataModule& dm, const std::string& error) {
  dm.LogError("Error in GetDataText: " + error, "Settings_");
}

void SetDataText(DataModule& dm, std::string_view header, std::string_view item, int32_t value) {
  SqlQuery& query = dm.journal.settingsStore;
  try {
    Transaction settings(dm.database4, kSettingsStore);
    // Closing also drops a row edit that did not get posted.
    const ScopeExit closed([&query] { query.Close(); });
    if (OpenSetting(dm, header, item)) {
      query.Edit();
    } else {
      query.Insert();
      query.FieldByName("TABLENAME").SetAsString(std::string(header));
      query.FieldByName("FIELDNAME").SetAsString(std::string(item));
    }
    query.FieldByName("COUNTER").SetAsInteger(value);
    query.Post();
    settings.Commit();
  } catch (const std::exception& error) {
    dm.LogError(std::string("Error in SetDataText: ") + error.what(), "Settings_");
  }
}

}  // namespace vardbro
