// What one command's database set-up costs: create the data module, connect
// its four connections, run the schema check on an up-to-date database and
// free it, against one bare connect with one trivial query, measured in the
// same run. Prints ratios; asserts nothing.
//
//   vardbro_db_setup_benchmark [--pooling on|off] [--rounds N]
//
// The database is a fresh upgraded copy of the test fixture on the PostgreSQL
// test server ($VARDBRO_TEST_DATABASE, see scripts/test-postgres).

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "db/odbc/odbc_environment.h"
#include "db/query/statement_runner.h"
#include "host/registry/settings.h"
#include "support/data_module_harness.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsPerRound(Clock::duration total, int rounds) {
  return std::chrono::duration<double, std::micro>(total).count() / rounds;
}

template <typename Work>
Clock::duration Measure(int rounds, Work work) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return Clock::now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  bool pooling = false;
  int rounds = 200;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--pooling" && i + 1 < argc) {
      pooling = std::string_view(argv[++i]) == "on";
    } else if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::stoi(argv[++i]);
    } else {
      std::cerr << "usage: vardbro_db_setup_benchmark [--pooling on|off] [--rounds N]\n";
      return 2;
    }
  }
  try {
    // The setting must be in place before the first connect creates the
    // process's ODBC environment.
    vardbro::testing::DataModuleHarness harness;  // its own registry file
    vardbro::WriteSetting("\\Database", "ConnectionPooling", pooling ? "T" : "F");
    if (vardbro::OdbcEnvironment::Process().Pooling() != pooling) throw std::runtime_error("pooling not applied");
    auto database = vardbro::testing::UpgradedTestDatabase();
    const std::string odbc = database->ConnectionString();

    const auto bare = [&] {
      vardbro::Connection connection;
      connection.Open(odbc);
      vardbro::RunStatement(connection, "SELECT 1", {});
    };
    const auto setup = [&] {
      auto module = harness.Module();
      module->GlobConnectionString1 = odbc;
      if (!module->SetConnectionString(nullptr)) throw std::runtime_error("connect failed");
    };
    bare();
    setup();  // warm up both paths (and the pool)
    const double bareUs = MicrosecondsPerRound(Measure(rounds, bare), rounds);
    const double setupUs = MicrosecondsPerRound(Measure(rounds, setup), rounds);
    std::printf("pooling %-3s  bare connect+query %8.0f us   data module set-up %8.0f us   ratio %5.2f\n",
                pooling ? "on" : "off", bareUs, setupUs, setupUs / bareUs);
  } catch (const std::exception& error) {
    std::cerr << "vardbro_db_setup_benchmark: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
