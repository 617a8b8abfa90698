#pragma once

#include <sql.h>

#include "db/odbc/odbc_handle.h"

namespace vardbro {

// The process's one ODBC environment (ODBC 3 behaviour). It does not ask the
// driver manager for connection pooling: the program keeps its sessions in a
// pool of its own (connection_pool.h).
class OdbcEnvironment {
 public:
  static OdbcEnvironment& Process();

  SQLHENV Handle() const { return handle_.Get(); }

 private:
  OdbcEnvironment();

  EnvironmentHandle handle_;
};

}  // namespace vardbro
