/*
 * Logs in on a detached thread so the caller can stop waiting after the login timeout plus a
 * grace, even while the driver keeps going. LogIn and the thread share an Attempt through a
 * shared_ptr, so it lives until both are done with it, and each side reads or writes its flags
 * under its mutex. A string whose login was given up goes into the Stuck set, which LogIn checks
 * first. Only the thread removes it, once its driver call returns. Connect does the driver work
 * and serializes it through LockConnectIfDriverChangesLocale.
 */
#include "db/odbc/login.h"

#include <sqlext.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "db/odbc/database_error.h"
#include "db/odbc/driver_library.h"
#include "db/odbc/odbc_environment.h"
#include "db/odbc/wide_text.h"

namespace vardbro {

namespace {

// Beyond the login timeout, for the driver to report its own timeout first.
constexpr std::chrono::seconds kGrace{5};

// Result slot of one login thread: the thread writes done and the handle or error, the waiter
// writes abandoned, all under mutex.
struct Attempt {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;  // the caller stopped waiting
  ConnectionHandle handle;
  std::exception_ptr error;
};

// The connection strings with a login that was given up and has not
// returned yet.
std::mutex& StuckMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<std::string>& Stuck() {
  static std::set<std::string> strings;
  return strings;
}

// ODBC passes integer attributes in the pointer argument itself, so the count is cast into a
// pointer rather than pointed to.
SQLPOINTER Seconds(std::chrono::seconds seconds) {
  return reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds.count()));
}

ConnectionHandle Connect(const std::string& odbcConnectionString, const DatabaseTimeouts& timeouts) {
  SQLHENV environment = OdbcEnvironment::Process().Handle();
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  CheckOdbc(SQLAllocHandle(SQL_HANDLE_DBC, environment, &dbc), SQL_HANDLE_ENV, environment, "create a connection");
  // Owned from here, so any throw below frees the connection handle.
  ConnectionHandle handle(dbc);
  // Both are optional for a driver (HYC00): the wait below bounds the login
  // anyway, and the statements carry their own timeout.
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, Seconds(timeouts.login), 0);
  SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, Seconds(timeouts.query), 0);
  const WideText text = ToWide(odbcConnectionString);
  SQLWCHAR completed[1024];
  SQLSMALLINT completedLength = 0;
  // Taken only after the attributes are set and held until return, so the serialized part is the
  // driver connect alone.
  const std::unique_lock connecting = LockConnectIfDriverChangesLocale(odbcConnectionString);
  CheckOdbc(SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR*>(text.c_str()), static_cast<SQLSMALLINT>(text.size()),
                              completed, static_cast<SQLSMALLINT>(std::size(completed)), &completedLength,
                              SQL_DRIVER_NOPROMPT),
            SQL_HANDLE_DBC, dbc, "connect");
  return handle;
}

// Catches any exception so that it reaches the waiter instead of ending the detached thread. When
// the waiter has already given up, a successful handle is disconnected here (its destructor then
// frees it), and the string leaves the stuck set so the next LogIn may try again.
void RunAttempt(const std::shared_ptr<Attempt>& attempt, const std::string& odbcConnectionString,
                const DatabaseTimeouts& timeouts) {
  ConnectionHandle handle;
  std::exception_ptr error;
  try {
    handle = Connect(odbcConnectionString, timeouts);
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard lock(attempt->mutex);
    // Read under the mutex the waiter holds while it sets abandoned and inserts into the stuck
    // set. So by the time abandoned reads true, the string is already in the set, and the erase
    // below cannot come before the insert.
    if (!attempt->abandoned) {
      attempt->handle = std::move(handle);
      attempt->error = error;
      attempt->done = true;
      attempt->finished.notify_one();
      return;
    }
  }
  if (handle) SQLDisconnect(handle.Get());
  std::lock_guard stuck(StuckMutex());
  Stuck().erase(odbcConnectionString);
}

std::string SecondsText(std::chrono::seconds seconds) { return std::to_string(seconds.count()) + " s"; }

}  // namespace

ConnectionHandle LogIn(const std::string& odbcConnectionString, const DatabaseTimeouts& timeouts) {
  {
    std::lock_guard stuck(StuckMutex());
    if (Stuck().contains(odbcConnectionString)) {
      throw DatabaseError("HYT00", "the database server has not answered an earlier login yet (login timeout " +
                                       SecondsText(timeouts.login) + ")");
    }
  }
  auto attempt = std::make_shared<Attempt>();
  try {
    // The string and timeouts are captured by copy, since the caller's may be gone before the
    // thread finishes.
    std::thread([attempt, odbcConnectionString, timeouts] {
      RunAttempt(attempt, odbcConnectionString, timeouts);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the login runs here, bounded by the driver alone.
    return Connect(odbcConnectionString, timeouts);
  }
  std::unique_lock lock(attempt->mutex);
  // Example: a login timeout of 15 s waits up to 20 s. The predicate covers spurious wakeups and a
  // notify sent before the wait began; false means done was still unset at the deadline.
  if (!attempt->finished.wait_for(lock, timeouts.login + kGrace, [&] { return attempt->done; })) {
    // The attempt lock is still held here, which orders this and the stuck insert against the
    // thread's check.
    attempt->abandoned = true;
    {
      std::lock_guard stuck(StuckMutex());
      Stuck().insert(odbcConnectionString);
    }
    throw DatabaseError("HYT00", "the database server did not answer the login within " +
                                     SecondsText(timeouts.login + kGrace) + " (login timeout " +
                                     SecondsText(timeouts.login) + ")");
  }
  if (attempt->error) std::rethrow_exception(attempt->error);
  return std::move(attempt->handle);
}

}  // namespace vardbro
