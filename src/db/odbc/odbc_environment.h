#pragma once

#include <sql.h>

#include "db/odbc/odbc_handle.h"

namespace vardbro {

// The process's one ODBC environment (ODBC 3 behaviour). The driver manager's
// connection pooling is a property of the whole process and must be chosen
// before the environment exists, so the first call of Process() decides it,
// from the setting \Database ConnectionPooling ("T" switches it on). The
// program keeps no pool of its own: with pooling on, a connection that is
// closed goes back to the driver manager, and the next connect with the same
// connection string takes it again.
class OdbcEnvironment {
 public:
  static OdbcEnvironment& Process();

  SQLHENV handle() const { return handle_.get(); }
  bool Pooling() const { return pooling_; }

 private:
  explicit OdbcEnvironment(bool pooling);

  bool pooling_;
  EnvironmentHandle handle_;
};

// The registry setting that OdbcEnvironment::Process() reads.
bool ConnectionPoolingConfigured();

}  // namespace vardbro
