#include "db/odbc/odbc_environment.h"

#include <sqlext.h>

#include "db/odbc/database_error.h"
#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

bool ConnectionPoolingConfigured() {
  const std::string_view value = Trim(ReadSetting("\\Database", "ConnectionPooling"));
  return IEquals(value, "T") || IEquals(value, "TRUE") || value == "1";
}

OdbcEnvironment& OdbcEnvironment::Process() {
  static OdbcEnvironment environment(ConnectionPoolingConfigured());
  return environment;
}

OdbcEnvironment::OdbcEnvironment(bool pooling) : pooling_(pooling) {
  if (pooling_) {
    // A process-wide attribute of the driver manager, set on no handle.
    SQLSetEnvAttr(SQL_NULL_HENV, SQL_ATTR_CONNECTION_POOLING,
                  reinterpret_cast<SQLPOINTER>(SQL_CP_ONE_PER_DRIVER), SQL_IS_UINTEGER);
  }
  SQLHANDLE env = SQL_NULL_HANDLE;
  if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    throw DatabaseError("HY001", "the ODBC driver manager could not create its environment");
  }
  handle_ = EnvironmentHandle(env);
  CheckOdbc(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            SQL_HANDLE_ENV, env, "set the ODBC version");
  if (pooling_) {
    CheckOdbc(SQLSetEnvAttr(env, SQL_ATTR_CP_MATCH, reinterpret_cast<SQLPOINTER>(SQL_CP_STRICT_MATCH), 0),
              SQL_HANDLE_ENV, env, "set the pool's matching");
  }
}

}  // namespace vardbro
