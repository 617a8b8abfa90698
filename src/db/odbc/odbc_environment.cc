/*
 * Creates the single ODBC environment of the process on first use and sets ODBC 3 behaviour on it,
 * which the driver manager needs before any connection is allocated from it.
 */
#include "db/odbc/odbc_environment.h"

#include <sqlext.h>

#include "db/odbc/database_error.h"

namespace vardbro {

OdbcEnvironment& OdbcEnvironment::Process() {
  static OdbcEnvironment environment;
  return environment;
}

OdbcEnvironment::OdbcEnvironment() {
  SQLHANDLE env = SQL_NULL_HANDLE;
  // There is no handle yet to read diagnostics from, so the failure is reported without them.
  if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    throw DatabaseError("HY001", "the ODBC driver manager could not create its environment");
  }
  handle_ = EnvironmentHandle(env);
  CheckOdbc(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV,
            env, "set the ODBC version");
}

}  // namespace vardbro
