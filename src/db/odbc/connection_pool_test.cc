#include "db/odbc/connection_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/odbc/connection.h"
#include "db/odbc/database_error.h"
#include "db/query/statement_runner.h"
#include "support/test_database.h"

namespace vardbro {
namespace {

using std::chrono::hours;

std::string Scalar(Connection& connection, const std::string& statement) {
  return RunStatement(connection, statement, {}).rows.at(0).at(0).AsString();
}

class ConnectionPoolTest : public ::testing::Test {
 protected:
  static std::string Backend(Connection& connection) { return Scalar(connection, "SELECT pg_backend_pid()"); }
  // Ends a session from the database's own connection, as an administrator
  // or a server restart does, and waits until it is gone.
  void EndOnTheServer(const std::string& backend) {
    ASSERT_EQ(database_.Scalar("SELECT pg_terminate_backend(" + backend + ", 5000)::int"), "1");
  }

  // Leaves a session in the pool that the server then ended; its backend.
  std::string IdleSessionEndedOnTheServer(Connection& connection) {
    connection.Open(key_);
    const std::string backend = Backend(connection);
    connection.Close();
    EndOnTheServer(backend);
    return backend;
  }

  testing::TestDatabase database_;
  const std::string key_ = database_.ConnectionString();
  ConnectionPool pool_{PoolLimits{.idlePerDatabase = 2, .idleLifetime = hours(1), .closeInBackground = false}};
};

TEST_F(ConnectionPoolTest, ASessionGoesBackRolledBackWithAutocommitAndServesTheNextConnection) {
  Connection previous(pool_);
  previous.Open(key_);
  previous.BeginTrans();
  RunStatement(previous, "INSERT INTO FK (FKLOPNR) VALUES (77)", {});
  const std::string backend = Scalar(previous, "SELECT pg_backend_pid()");
  previous.Close();
  EXPECT_EQ(pool_.IdleCount(key_), 1u);

  Connection next(pool_);
  next.Open(key_);
  EXPECT_EQ(pool_.IdleCount(key_), 0u);
  EXPECT_EQ(Scalar(next, "SELECT pg_backend_pid()"), backend);
  EXPECT_FALSE(next.InTransaction());
  EXPECT_EQ(Scalar(next, "SELECT COUNT(*) FROM FK WHERE FKLOPNR = 77"), "0");
  // Outside a transaction a statement commits by itself again.
  RunStatement(next, "INSERT INTO FK (FKLOPNR) VALUES (78)", {});
  EXPECT_EQ(database_.Scalar("SELECT string_agg(FKLOPNR::text, ',') FROM FK"), "78");
}

TEST_F(ConnectionPoolTest, ASessionThatFailedIsClosedInsteadOfKept) {
  Connection connection(pool_);
  connection.Open(key_);
  EndOnTheServer(Backend(connection));
  EXPECT_THROW(RunStatement(connection, "SELECT 1", {}), DatabaseError);
  connection.Close();
  EXPECT_EQ(pool_.IdleCount(key_), 0u);
}

TEST_F(ConnectionPoolTest, AnIdleSessionTheServerEndedIsReplacedAtItsFirstUse) {
  Connection connection(pool_);
  const std::string ended = IdleSessionEndedOnTheServer(connection);
  connection.Open(key_);
  connection.BeginTrans();
  RunStatement(connection, "INSERT INTO FK (FKLOPNR) VALUES (79)", {});
  connection.CommitTrans();
  EXPECT_NE(Backend(connection), ended);
  EXPECT_EQ(database_.Scalar("SELECT COUNT(*) FROM FK WHERE FKLOPNR = 79"), "1");
}

TEST_F(ConnectionPoolTest, AFirstReadStandsInForTheCheckAndRunsAgainOnAFreshSession) {
  Connection connection(pool_);
  const std::string ended = IdleSessionEndedOnTheServer(connection);
  connection.Open(key_);
  std::vector<std::string> backends;
  connection.ReadFirst([&] {
    try {
      backends.push_back(Backend(connection));
      return true;
    } catch (const DatabaseError&) {
      backends.push_back("lost");
      return false;
    }
  });
  ASSERT_EQ(backends.size(), 2u);
  EXPECT_EQ(backends[0], "lost");
  EXPECT_NE(backends[1], ended);

  // A read that fails on a live session is its own failure: it is not run again.
  const std::string live = backends[1];
  connection.Close();
  connection.Open(key_);
  int runs = 0;
  connection.ReadFirst([&] {
    ++runs;
    EXPECT_THROW(RunStatement(connection, "SELECT * FROM NO_SUCH_TABLE", {}), DatabaseError);
    return false;
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Backend(connection), live);
}

// Each session that cannot be opened is told once, whether it was to serve
// an Open or to replace a session the server ended; a replacement that
// works is no failure.
TEST_F(ConnectionPoolTest, EachSessionThatCannotBeOpenedIsToldOnce) {
  int failures = 0;
  Connection connection(pool_);
  connection.OnConnectFailure([&failures] { ++failures; });
  IdleSessionEndedOnTheServer(connection);
  connection.Open(key_);
  EXPECT_EQ(Scalar(connection, "SELECT 1"), "1");
  EXPECT_EQ(failures, 0);
  connection.Close();

  database_.AllowConnections(false);  // also ends the session left in the pool
  connection.Open(key_);
  EXPECT_THROW(RunStatement(connection, "SELECT 1", {}), DatabaseError);
  EXPECT_EQ(failures, 1);
  connection.Close();
  EXPECT_THROW(connection.Open(key_), DatabaseError);
  EXPECT_EQ(failures, 2);
  database_.AllowConnections(true);
  connection.Open(key_);
  EXPECT_EQ(Scalar(connection, "SELECT 1"), "1");
  EXPECT_EQ(failures, 2);
}

TEST_F(ConnectionPoolTest, IdleSessionsAreBoundedPerDatabaseAndExpire) {
  {
    Connection a(pool_), b(pool_), c(pool_);
    for (Connection* connection : {&a, &b, &c}) connection->Open(key_);
  }
  EXPECT_EQ(pool_.IdleCount(key_), 2u);
  pool_.CloseExpired();
  EXPECT_EQ(pool_.IdleCount(key_), 2u);

  ConnectionPool shortLived(PoolLimits{.idleLifetime = {}, .closeInBackground = false});
  {
    Connection connection(shortLived);
    connection.Open(key_);
  }
  EXPECT_EQ(shortLived.IdleCount(key_), 1u);
  shortLived.CloseExpired();
  EXPECT_EQ(shortLived.IdleCount(key_), 0u);
}

}  // namespace
}  // namespace vardbro
