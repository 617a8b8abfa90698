/*
 * Gives each test a disposable PostgreSQL database copied from shared templates. The TestDatabase
 * constructor connects to the server's maintenance database and drops databases left behind by
 * ended test processes. It then makes sure the fixture template exists, named after a hash of the
 * compatibility and schema scripts, and derives a variant template through the caller's prepare
 * step when one is asked for. Last, it creates its own uniquely named copy and opens a connection
 * to it. Templates are built under a temporary name while a server-wide advisory lock is held, and
 * renamed only once filled. Restore and AllowConnections close the object's own connection before
 * dropping or altering the database through a separate server connection.
 */
#include "support/test_database.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "db/odbc/connection_pool.h"
#include "db/odbc/database_error.h"
#include "db/schema/script_batches.h"
#include "util/text.h"

namespace vardbro::testing {

namespace {

// Used when VARDBRO_TEST_DATABASE is unset or empty; it names the maintenance database, and
// WithDatabase later swaps its Database= item for a test database.
constexpr const char* kDefaultServer =
    "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=55432;Database=postgres;Uid=vardbro;Pwd=;";
// Key of the session-level advisory lock that every test process takes around template building,
// so two processes starting together do not both build the same template.
constexpr int64_t kTemplateLock = 7304811;

}  // namespace

// VARDBRO_SOURCE_DIR is a compile-time macro naming the top of the source tree; reading in binary
// keeps the bytes exact, so the content key made from them depends only on the file.
std::string ReadSourceFile(const std::string& relative) {
  const std::string path = std::string(VARDBRO_SOURCE_DIR) + "/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The hex form has no leading zeros, so a hash below 2^60 gives fewer than 16 digits and substr
// returns all of them; std::hash is only required to be stable within one program run, so keys
// agree between processes built alike.
std::string ContentKey(const std::string& text, size_t digits) {
  std::ostringstream hex;
  hex << std::hex << std::hash<std::string>()(text);
  return hex.str().substr(0, digits);
}

namespace {

// Turns a failed connection into a message that tells how to start the server and shows the
// connection string tried.
void ConnectToServer(Connection& connection) {
  const std::string server = TestServerConnectionString();
  try {
    connection.Open(server);
  } catch (const DatabaseError& error) {
    throw std::runtime_error(
        "The PostgreSQL test server cannot be reached (" + std::string(error.what()) +
        "). Run the tests through scripts/test, or start the server with scripts/test-postgres and set "
        "VARDBRO_TEST_DATABASE to the connection string it prints. Connection string tried: " +
        server);
  }
}

// The name goes in as a parameter, so it needs no quoting here; the database exists when any row
// comes back.
bool DatabaseExists(Connection& server, const std::string& name) {
  return !RunStatement(server, "SELECT 1 FROM pg_database WHERE datname = ?",
                       {{ParamType::Text, FieldValue::Text(name)}})
              .rows.empty();
}

// Databases of test processes that ended without dropping theirs.
void DropAbandonedDatabases(Connection& server) {
  // exchange returns the earlier value, so only the first call in a process does the sweep,
  // however many TestDatabase objects or threads come later.
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  const StatementResult names =
      RunStatement(server, "SELECT datname FROM pg_database WHERE datname LIKE 'vardbro_test_%'", {});
  for (const ResultRow& row : names.rows) {
    const std::string name = row[0].AsString();
    // Names look like vardbro_test_<pid>_<counter> (NewDatabaseName): vardbro_test_4242_3 leaves
    // rest "4242_3", which gives pid 4242.
    const std::string_view rest = std::string_view(name).substr(std::string_view("vardbro_test_").size());
    const auto pid = ParseInteger(rest.substr(0, rest.find('_')));
    // Signal 0 only tests whether the process exists; only ESRCH counts as gone, so EPERM (exists
    // under another user) or a reused pid keeps the database.
    if (pid && *pid > 0 && kill(*pid, 0) != 0 && errno == ESRCH) {
      RunStatement(server, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", {});
    }
  }
}

// A clinic's database server keeps the clinic's time, as the program does:
// the database of a test that runs the program in another time zone than
// the server's (TZ=Europe/Stockholm) keeps that zone too, or "today" in the
// database and in the program part for an hour a night.
void KeepTheProcessTimeZone(Connection& server, const std::string& name) {
  const char* zone = std::getenv("TZ");
  if (zone == nullptr) return;
  std::string_view nameOfZone(zone);
  // A leading colon in TZ is POSIX syntax for an implementation-defined zone name and is dropped;
  // an empty name leaves the server's zone in place.
  if (nameOfZone.starts_with(':')) nameOfZone.remove_prefix(1);
  if (nameOfZone.empty()) return;
  // Only letters, digits and / _ + - pass, because the name is spliced between quotes into the SQL
  // text.
  for (const char c : nameOfZone) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view("/_+-").find(c) == std::string_view::npos) {
      throw std::runtime_error("TZ=" + std::string(zone) + " is no time zone name for the test database");
    }
  }
  RunStatement(server, "ALTER DATABASE " + name + " SET timezone TO '" + std::string(nameOfZone) + "'", {});
}

void CreateFrom(Connection& server, const std::string& name, const std::string& templateName) {
  RunStatement(server, "CREATE DATABASE " + name + " TEMPLATE " + templateName, {});
  // Per-database settings made by ALTER DATABASE are not copied from a template, so every created
  // database gets the zone set again.
  KeepTheProcessTimeZone(server, name);
}

// Makes the template `name` unless it exists, by `fill` on a fresh database
// copied from `base` (template0 when empty).
void EnsureTemplate(Connection& server, const std::string& name, const std::string& base,
                    const std::function<void(const std::string&)>& fill) {
  // Checked without the lock as a fast path, and again under it, because another process may
  // finish the template in between.
  if (DatabaseExists(server, name)) return;
  RunStatement(server, "SELECT pg_advisory_lock(" + std::to_string(kTemplateLock) + ")", {});
  try {
    if (!DatabaseExists(server, name)) {
      // Building under a second name keeps a half-filled template away from the existence check; a
      // _building copy left by a process that died mid-build is dropped first.
      const std::string building = name + "_building";
      RunStatement(server, "DROP DATABASE IF EXISTS " + building + " WITH (FORCE)", {});
      CreateFrom(server, building, base.empty() ? "template0" : base);
      // fill gets a connection string to the building database and opens its own connection.
      fill(WithDatabase(TestServerConnectionString(), building));
      // The server renames or copies a database only without sessions on it.
      ConnectionPool::Process().CloseIdle();
      RunStatement(server, "ALTER DATABASE " + building + " RENAME TO " + name, {});
    }
  } catch (...) {
    RunStatement(server, "SELECT pg_advisory_unlock(" + std::to_string(kTemplateLock) + ")", {});
    throw;
  }
  RunStatement(server, "SELECT pg_advisory_unlock(" + std::to_string(kTemplateLock) + ")", {});
}

std::string FixtureTemplate(Connection& server) {
  const std::string compatibility = ReadSourceFile("src/db/sql/postgresql_compatibility.sql");
  const std::string schema = ReadSourceFile("tests/fixtures/practice_schema.sql");
  // Changing either script gives a new template name, so a schema edit never reuses a stale
  // template; older templates stay on the server.
  const std::string name = "vardbro_fixture_" + ContentKey(compatibility + schema, 16);
  // An empty base makes EnsureTemplate copy from template0.
  EnsureTemplate(server, name, "", [&](const std::string& connectionString) {
    Connection connection;
    connection.Open(connectionString);
    RunBatches(connection, compatibility);
    RunBatches(connection, schema);
  });
  return name;
}

std::string NewDatabaseName() {
  static std::atomic<int> counter{0};
  // The pid keeps names apart between concurrent processes and the counter between objects of one
  // process; DropAbandonedDatabases parses the pid back out.
  return "vardbro_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

}  // namespace

std::string TestServerConnectionString() {
  const char* configured = std::getenv("VARDBRO_TEST_DATABASE");
  return configured != nullptr && *configured != '\0' ? configured : kDefaultServer;
}

// Items are split on ';' and any whose key is Database (case-insensitively) is left out; for
// example "Driver=X;Database=postgres;Uid=u;" with t1 gives "Driver=X;Uid=u;Database=t1;". An item
// without '=' keeps its whole text as key and is kept.
std::string WithDatabase(const std::string& odbcConnectionString, const std::string& database) {
  std::string result;
  std::istringstream items(odbcConnectionString);
  for (std::string item; std::getline(items, item, ';');) {
    if (Trim(item).empty()) continue;
    const size_t equals = item.find('=');
    const std::string_view key = Trim(std::string_view(item).substr(0, equals));
    if (IEquals(key, "Database")) continue;
    result += item + ";";
  }
  return result + "Database=" + database + ";";
}

void RunBatches(Connection& connection, const std::string& script) {
  // Batches come from SplitScriptBatches and run in order on the one connection, so later batches
  // see what earlier ones made.
  for (const std::string& batch : SplitScriptBatches(script)) RunStatement(connection, batch, {});
}

// An empty variant uses the fixture template alone.
TestDatabase::TestDatabase() : TestDatabase("", {}) {}

TestDatabase::TestDatabase(const std::string& variant,
                           const std::function<void(const std::string& connection)>& prepare) {
  Connection server;
  ConnectToServer(server);
  DropAbandonedDatabases(server);
  templateName_ = FixtureTemplate(server);
  if (!variant.empty()) {
    const std::string base = templateName_;
    // A variant template is named <fixture>_<variant>, so it follows the fixture's content key;
    // prepare runs only when that template is first built, and a later prepare under the same
    // variant name reuses it.
    templateName_ = base + "_" + variant;
    EnsureTemplate(server, templateName_, base, prepare);
  }
  name_ = NewDatabaseName();
  CreateFrom(server, name_, templateName_);
  connectionString_ = WithDatabase(TestServerConnectionString(), name_);
  connection_.Open(connectionString_);
}

TestDatabase::~TestDatabase() {
  // The own session is closed first; errors after it are swallowed because a destructor must not
  // throw.
  connection_.Close();
  try {
    Connection server;
    server.Open(TestServerConnectionString());
    RunStatement(server, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", {});
  } catch (const std::exception&) {
    // Dropped by the next test process that finds it abandoned.
  }
}

// Keeps the name and connection string, so holders of ConnectionString reach the fresh copy; DROP
// ... WITH (FORCE) ends their sessions.
void TestDatabase::Restore() {
  connection_.Close();
  Connection server;
  ConnectToServer(server);
  RunStatement(server, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", {});
  CreateFrom(server, name_, templateName_);
  connection_.Open(connectionString_);
}

// Refusing new sessions alone would leave existing ones open, so pg_terminate_backend ends them;
// connection_ stays closed until connections are allowed again.
void TestDatabase::AllowConnections(bool allowed) {
  connection_.Close();
  Connection server;
  ConnectToServer(server);
  RunStatement(server, "ALTER DATABASE " + name_ + " ALLOW_CONNECTIONS " + (allowed ? "true" : "false"), {});
  if (!allowed) {
    RunStatement(server, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name_ + "'", {});
  } else {
    connection_.Open(connectionString_);
  }
}

void TestDatabase::Execute(const std::string& statement) { RunStatement(connection_, statement, {}); }

StatementResult TestDatabase::Query(const std::string& statement) { return RunStatement(connection_, statement, {}); }

// Throws unless the result has exactly one row and one column.
std::string TestDatabase::Scalar(const std::string& statement) {
  const StatementResult result = Query(statement);
  if (result.rows.size() != 1 || result.columns.size() != 1) {
    throw std::runtime_error("expected one value from: " + statement);
  }
  return result.rows[0][0].AsString();
}

}  // namespace vardbro::testing
