#include "bookkeeping/database_log.h"

#include <exception>

#include "db/odbc/transaction.h"
#include "db/query/database_time.h"
#include "db/query/nv_ado_query.h"
#include "util/computer_name.h"
#include "util/scope_exit.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kLogSettingTable = "Sirka";
constexpr std::string_view kLogSettingField = "Loggining_RT";
constexpr std::string_view kApplicationCode = "6";

// The on/off setting, found without regard to case; -1 when missing or unreadable.
int64_t ReadLogSetting(const BookkeepingServices& bookkeeping, SqlQuery& query, std::string_view table,
                       std::string_view field) {
  if (Trim(table).empty() || Trim(field).empty()) return -1;
  try {
    // Whatever was left open is rolled back; the read itself is one
    // statement that commits by itself, a transaction of its own without
    // the round trips of beginning and ending one.
    RollbackOpenTransaction(bookkeeping.logConnection);
    const ScopeExit closed([&query] { query.Close(); });
    query.SetSQL({"SELECT * FROM FIELDCOUNTERS WHERE TABLENAME =:tablename AND FIELDNAME =:fieldname"});
    query.ParamByName("tablename").SetDataType(ParamType::Text);
    query.ParamByName("fieldname").SetDataType(ParamType::Text);
    query.ParamByName("tablename").SetAsString(std::string(table));
    query.ParamByName("fieldname").SetAsString(std::string(field));
    query.Open();
    return query.Locate("TABLENAME;FIELDNAME",
                        {FieldValue::Text(std::string(table)), FieldValue::Text(std::string(field))},
                        {.caseInsensitive = true})
               ? query.FieldByName("COUNTER").AsInteger()
               : -1;
  } catch (const std::exception& error) {
    bookkeeping.report.LogError(std::string("Det gick inte att hämta värdet!\r\r") + error.what(), "GeneralError_");
    return -1;
  }
}

}  // namespace

std::string FilterLogPosition(std::string_view position) {
  std::string filtered;
  for (const char c : position) {
    if (std::string_view("\t\n\r!&-/\\").find(c) == std::string_view::npos) filtered += c;
  }
  return filtered;
}

void WriteLogg(const BookkeepingServices& bookkeeping, std::string_view message, std::string_view action,
               std::string_view position, int errorFlag, int32_t patientNumber) {
  if (!bookkeeping.logConnection.Connected()) return;
  SqlQuery query(bookkeeping.logConnection);
  if (errorFlag == 0 && ReadLogSetting(bookkeeping, query, kLogSettingTable, kLogSettingField) != 1) return;
  try {
    // The number and the entry in one statement: one round trip, and no
    // other writer's entry can take the number in between.
    query.SetSQL(
        {"INSERT INTO LOGGNING (LOPNR, APPNAME, DATUM, UNAME, PATNR, UACTION, ERRORMSG, PRG_POSITION, "
         "PRG_VERSION, COMPUTERNAME)",
         "SELECT ISNULL(MAX(LOPNR) + 1, 1), :APPNAME, :DATUM, :UNAME, :PATNR, :UACTION, :ERRORMSG, "
         ":PRG_POSITION, :PRG_VERSION, :COMPUTERNAME FROM LOGGNING"});
    query.ParamByName("APPNAME").SetAsString(std::string(kApplicationCode));
    query.ParamByName("DATUM").SetAsDateTime(DatabaseNow(bookkeeping.clock));
    query.ParamByName("UNAME").SetAsString("");
    query.ParamByName("PATNR").SetAsString(std::to_string(patientNumber));
    query.ParamByName("UACTION").SetAsString(std::string(action));
    query.ParamByName("ERRORMSG").SetAsString(std::string(message));
    query.ParamByName("PRG_POSITION").SetAsString(FilterLogPosition(position));
    query.ParamByName("PRG_VERSION").SetAsString(std::string(bookkeeping.programVersion));
    query.ParamByName("COMPUTERNAME").SetAsString(ComputerName());
    // Outside a transaction the one statement commits by itself, so the
    // entry stays whatever becomes of the posting on the other connections.
    query.ExecSQL();
  } catch (const std::exception& error) {
    bookkeeping.report.LogError(std::string("Följande fel har uppstått:\r\r") + error.what() + "\r\r- LOGG -",
                                "GeneralError_");
  }
}

}  // namespace vardbro
