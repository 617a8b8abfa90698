#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/odbc/connection.h"
#include "db/query/statement_runner.h"

namespace vardbro::testing {

// The PostgreSQL test server: the ODBC connection string of its maintenance
// database, from $VARDBRO_TEST_DATABASE (scripts/test sets it from
// scripts/test-postgres) or, when that is not set, the default of
// scripts/test-postgres. Tests that need it fail when it cannot be reached.
std::string TestServerConnectionString();

// A fresh practice database on the test server for one test or suite, dropped
// again when the object goes away. It is copied from a template that holds
// the compatibility script and the practice fixture schema (the database as
// the practice applications leave it, before the program's upgrade); a
// `variant` with a `prepare` step makes a second template from that one, for
// example an upgraded database. Templates are made once per content and
// shared by all test processes.
class TestDatabase {
 public:
  TestDatabase();
  TestDatabase(const std::string& variant, const std::function<void(const std::string& connection)>& prepare);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& Name() const { return name_; }
  // An ODBC connection string that reaches this database.
  const std::string& ConnectionString() const { return connectionString_; }

  // Runs statements on a connection of the test's own (setting up rows,
  // checking what the code under test wrote). Throws DatabaseError.
  void Execute(const std::string& statement);
  StatementResult Query(const std::string& statement);
  // The single value of a one-row, one-column query; empty text for NULL.
  std::string Scalar(const std::string& statement);

  // Makes the database again from its template under the same name, so that
  // a program that keeps the connection string finds the rows as they were
  // at the start. Whoever is still connected is disconnected.
  void Restore();

  // Cuts the database off as a stopped server would: every session on it is
  // ended and new ones are refused, until it is allowed again.
  void AllowConnections(bool allowed);

 private:
  std::string templateName_;
  std::string name_;
  std::string connectionString_;
  Connection connection_;
};

// Replaces (or adds) Database= in an ODBC connection string.
std::string WithDatabase(const std::string& odbcConnectionString, const std::string& database);

// A file of the source tree, by its path from the top.
std::string ReadSourceFile(const std::string& relative);
// A short key of a text's content, `digits` hex digits, for naming templates
// after what they were made from.
std::string ContentKey(const std::string& text, size_t digits);

// Runs a script of batches separated by lines holding GO.
void RunBatches(Connection& connection, const std::string& script);

}  // namespace vardbro::testing
