/*
 * Tests the timeout parser and lock wait, the reading of connection-string items, and which driver
 * libraries connect outside the process-wide connect lock. It then runs connections against a test
 * database and against a server that never answers. The fixture's pool has no timeouts of its own,
 * so each connect reads the fixture's settings.
 */
#include "db/odbc/database_timeouts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "db/odbc/connection.h"
#include "db/odbc/database_error.h"
#include "db/odbc/driver_library.h"
#include "db/query/statement_runner.h"
#include "host/registry/settings.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

TEST(DatabaseTimeoutsSettings, OnlyAWholeNumberOfSecondsFromOneToAnHourIsTaken) {
  struct Case {
    const char* login;
    const char* query;
    int expectedLogin;
    int expectedQuery;
  };
  // Empty text gives the defaults 15 and 30, and " 20 " is taken after trimming. The values 0, -1,
  // 3601, 1.5, 30s, ten, a lone newline and a number too large all fall back to the defaults.
  for (const Case& c : {Case{"", "", 15, 30}, Case{"5", "7", 5, 7}, Case{" 20 ", "3600", 20, 3600},
                        // 0 would wait for ever; the rest is no number of seconds.
                        Case{"0", "-1", 15, 30}, Case{"3601", "1.5", 15, 30}, Case{"ten", "30s", 15, 30},
                        Case{"99999999999", "\n", 15, 30}}) {
    const DatabaseTimeouts timeouts = ParseDatabaseTimeouts(c.login, c.query);
    EXPECT_EQ(timeouts.login, std::chrono::seconds(c.expectedLogin)) << '"' << c.login << '"';
    EXPECT_EQ(timeouts.query, std::chrono::seconds(c.expectedQuery)) << '"' << c.query << '"';
  }
}

TEST(DatabaseTimeoutsSettings, AHeldLockFailsTheStatementBeforeItsOwnTimeout) {
  EXPECT_EQ(ParseDatabaseTimeouts("", "30").LockWait(), 15s);
  // A 1 s query would give 500 ms, which is raised to the 1 s floor.
  EXPECT_EQ(ParseDatabaseTimeouts("", "1").LockWait(), 1s);
}

TEST(DriverLibrary, ConnectionStringItemsAreFoundAsTheDriverManagerReadsThem) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<std::string> expected;
  };
  // Braces quote a value that holds ';', and '}}' inside them stands for one '}', so the Driver=
  // inside PWD is not taken. Keys match without regard to case, blanks around the value are
  // dropped, and a key without '=' gives nothing.
  for (const Case& c : {Case{"Driver={PostgreSQL Unicode};Server=x;", "Driver", "PostgreSQL Unicode"},
                        Case{"driver = FreeTDS ;Server=x", "DRIVER", "FreeTDS"},
                        Case{"PWD={a;Driver=b}}c};Driver=real;", "Driver", "real"},
                        Case{"PWD={a;Driver=b}}c};Driver=real;", "PWD", "a;Driver=b}c"},
                        Case{"DSN=clinic;UID=x", "Driver", std::nullopt}, Case{"", "Driver", std::nullopt},
                        Case{"Driver", "Driver", std::nullopt}}) {
    EXPECT_EQ(OdbcConnectionItem(c.text, c.key), c.expected) << c.text;
  }
}

// Only the FreeTDS library name, bare or with a path, is reported as leaving the locale alone; any
// other name, empty included, is not.
TEST(DriverLibrary, OnlyFreeTdsConnectsOutsideTheProcessWideConnectLock) {
  EXPECT_FALSE(DriverChangesLocale("libtdsodbc.so"));
  EXPECT_FALSE(DriverChangesLocale("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"));
  EXPECT_TRUE(DriverChangesLocale("psqlodbcw.so"));
  EXPECT_TRUE(DriverChangesLocale(""));  // a driver that cannot be told
  // As the test machine registers them (scripts/test-postgres).
  EXPECT_FALSE(DriverChangesLocale(DriverLibraryOf("Driver={FreeTDS};Server=127.0.0.1;")));
  EXPECT_TRUE(DriverChangesLocale(DriverLibraryOf(testing::TestServerConnectionString())));
}

// Connections with the timeouts of a settings file of the test's own.
class DatabaseTimeoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings go to a file in the test's temporary directory, so the 2 s values apply to each
    // connect the tests make.
    OpenProcessRegistry(dir_ / "vardbro.reg");
    WriteSetting("\\Database", "LoginTimeoutSeconds", "2");
    WriteSetting("\\Database", "QueryTimeoutSeconds", "2");
  }

  static double SecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
  }

  testing::TempDir dir_;
  testing::TestDatabase database_;
  ConnectionPool pool_{
      PoolLimits{.idlePerDatabase = 4, .idleLifetime = std::chrono::hours(1), .closeInBackground = false}};
};

// pg_sleep(60) outlasts the 2 s query timeout. The session that timed out is closed at Close
// instead of returning to the pool, and the rollback removes row 78.
TEST_F(DatabaseTimeoutsTest, AStatementThatRunsTooLongFailsAndItsSessionIsNotLentAgain) {
  Connection connection(pool_);
  connection.Open(database_.ConnectionString());
  connection.BeginTrans();
  RunStatement(connection, "INSERT INTO FK (FKLOPNR) VALUES (78)", {});
  try {
    RunStatement(connection, "SELECT pg_sleep(60)", {});
    FAIL() << "the statement outlived its timeout";
  } catch (const DatabaseError& error) {
    EXPECT_TRUE(IsTimeoutState(error.SqlState())) << error.SqlState() << " " << error.what();
  }
  connection.RollbackTrans();
  connection.Close();
  EXPECT_EQ(pool_.IdleCount(database_.ConnectionString()), 0u);
  EXPECT_EQ(database_.Scalar("SELECT COUNT(*) FROM FK WHERE FKLOPNR = 78"), "0");
}

TEST_F(DatabaseTimeoutsTest, ARowLockHeldElsewhereFailsTheWriteWithTheLockErrorAndTheNextWriteSucceeds) {
  database_.Execute("INSERT INTO FK (FKLOPNR) VALUES (79)");
  Connection holder(pool_);
  holder.Open(database_.ConnectionString());
  holder.BeginTrans();
  // FOR UPDATE holds the lock on row 79 until holder's transaction ends.
  RunStatement(holder, "SELECT FKLOPNR FROM FK WHERE FKLOPNR = 79 FOR UPDATE", {});

  Connection writer(pool_);
  writer.Open(database_.ConnectionString());
  writer.BeginTrans();
  RunStatement(writer, "INSERT INTO FK (FKLOPNR) VALUES (80)", {});
  const auto start = SteadyClock::now();
  try {
    // With a 2 s query timeout the lock wait is 1 s, so the update fails with the lock error
    // before its own timeout.
    RunStatement(writer, "UPDATE FK SET MESSAGESTATUS = 'X' WHERE FKLOPNR = 79", {});
    FAIL() << "the update waited out the lock";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.SqlState(), "55P03") << error.what();  // lock_not_available
  }
  EXPECT_LT(SecondsSince(start), 30);
  writer.RollbackTrans();
  holder.RollbackTrans();

  // After both rollbacks the lock is gone, and writer, now outside a transaction, commits the
  // update by itself; row 80 was rolled back.
  RunStatement(writer, "UPDATE FK SET MESSAGESTATUS = 'X' WHERE FKLOPNR = 79", {});
  EXPECT_EQ(database_.Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 79"), "X");
  EXPECT_EQ(database_.Scalar("SELECT COUNT(*) FROM FK WHERE FKLOPNR = 80"), "0");
}

TEST_F(DatabaseTimeoutsTest, ALoginToAServerThatNeverAnswersFailsWithinTheLoginTimeout) {
  // The server never answers, so each login can end only through a timeout.
  testing::SilentServer server;
  // TDS 7 keeps the driver's own login timeout; with TDS 5.0 (where
  // FreeTDS's automatic version falls back to) the program's bound ends it.
  for (const std::string& extra : {std::string("TDS_Version=7.4;"), std::string("TDS_Version=5.0;")}) {
    Connection connection(pool_);
    const auto start = SteadyClock::now();
    try {
      connection.Open(server.FreeTdsConnectionString(extra));
      FAIL() << extra << ": connected to a server that never answers";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.SqlState(), "HYT00") << extra << error.what();
    }
    EXPECT_LT(SecondsSince(start), 30) << extra;
    EXPECT_FALSE(connection.Connected());
  }
  // That given-up login still runs: the next one with its string is refused
  // at once instead of tying up another thread.
  Connection again(pool_);
  try {
    again.Open(server.FreeTdsConnectionString("TDS_Version=5.0;"));
    FAIL() << "connected to a server that never answers";
  } catch (const DatabaseError& error) {
    // The refusal names the earlier login that is still under way.
    EXPECT_NE(std::string(error.what()).find("earlier login"), std::string::npos) << error.what();
  }
  server.Close();
}

TEST_F(DatabaseTimeoutsTest, AnotherDatabaseConnectsWhileALoginHangs) {
  // 600 s keeps the hanging login from ending by its own timeout while the other connect runs.
  WriteSetting("\\Database", "LoginTimeoutSeconds", "600");
  testing::SilentServer server;
  std::atomic<bool> hangingReturned = false;
  std::thread hanging([&] {
    Connection connection(pool_);
    EXPECT_THROW(connection.Open(server.FreeTdsConnectionString("TDS_Version=7.4;")), DatabaseError);
    hangingReturned = true;
  });
  while (server.Accepted() == 0) std::this_thread::sleep_for(10ms);

  // The server has accepted the hanging FreeTDS login by now, so that login is under way while
  // this connect to the test database runs.
  Connection other(pool_);
  other.Open(database_.ConnectionString());
  EXPECT_EQ(RunStatement(other, "SELECT 1", {}).rows.at(0).at(0).AsString(), "1");
  EXPECT_FALSE(hangingReturned);  // the other connect did not wait for it
  server.Close();                 // the hanging login now sees its server go away
  hanging.join();
}

}  // namespace
}  // namespace vardbro
