// What one command's database set-up costs: create the data module, connect
// its four connections, run the schema check (on an up-to-date database,
// checked once before) and free it, against one bare connect with one trivial
// query, measured in the same run: through the program's pool (the baseline
// of the goal, set-up at most 3 times it), and with a fresh session each
// time. For comparison, the set-up with the schema check run at every
// connect. Prints times and ratios; asserts nothing.
//
//   vardbro_db_setup_benchmark [--seconds S]
//
// The database is a fresh upgraded copy of the test fixture on the PostgreSQL
// test server ($VARDBRO_TEST_DATABASE, see scripts/test-postgres).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/data_module.h"
#include "db/odbc/connection_pool.h"
#include "db/query/statement_runner.h"
#include "support/data_module_harness.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// One way of getting to the database, timed round by round.
struct Path {
  const char* name;
  std::function<void()> work;
  std::vector<double> microseconds;

  void Run() {
    const auto start = SteadyClock::now();
    work();
    microseconds.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
  }
  double Median() {
    std::nth_element(microseconds.begin(), microseconds.begin() + microseconds.size() / 2, microseconds.end());
    return microseconds[microseconds.size() / 2];
  }
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      seconds = std::stod(argv[++i]);
    } else {
      std::cerr << "usage: vardbro_db_setup_benchmark [--seconds S]\n";
      return 2;
    }
  }
  try {
    vardbro::testing::DataModuleHarness harness;  // its own registry file
    auto database = vardbro::testing::UpgradedTestDatabase();
    const std::string odbc = database->ConnectionString();
    vardbro::ConnectionPool keepsNothing(vardbro::PoolLimits{.idlePerDatabase = 0, .closeInBackground = false});

    const auto bareQuery = [&](vardbro::ConnectionPool& pool) {
      vardbro::Connection connection(pool);
      connection.Open(odbc);
      vardbro::RunStatement(connection, "SELECT 1", {});
    };
    const auto setUp = [&](vardbro::SchemaCheckMode mode) {
      auto module = harness.Module();
      module->connectionString = odbc;
      if (!module->SetConnectionString(nullptr, mode)) throw std::runtime_error("connect failed");
    };
    std::array<Path, 4> paths{{
        {"bare connect+query, pooled", [&] { bareQuery(vardbro::ConnectionPool::Process()); }, {}},
        {"bare connect+query, fresh session", [&] { bareQuery(keepsNothing); }, {}},
        {"command set-up, pooled, schema checked once", [&] { setUp(vardbro::SchemaCheckMode::OncePerDatabase); }, {}},
        {"command set-up, pooled, schema checked each time", [&] { setUp(vardbro::SchemaCheckMode::Always); }, {}},
    }};
    for (Path& path : paths) path.work();  // warms the pool and checks the database once
    // Paths of a kind take turns round by round, so that a busy moment of the
    // machine falls on them alike; the quick ones apart from the slow ones,
    // whose aftermath (a server process ending, say) would slow whatever
    // comes next.
    for (const std::array<size_t, 2> kind : {std::array<size_t, 2>{0, 2}, std::array<size_t, 2>{1, 3}}) {
      const auto end = SteadyClock::now() + std::chrono::duration<double>(seconds / 2);
      while (SteadyClock::now() < end) {
        for (const size_t path : kind) paths[path].Run();
      }
    }

    const double pooledBare = paths[0].Median();
    for (Path& path : paths) {
      std::printf("%-50s %9.0f us   %7.2f x pooled bare   (median of %zu)\n", path.name, path.Median(),
                  path.Median() / pooledBare, path.microseconds.size());
    }
    const double setup = paths[2].Median();
    std::printf(
        "set-up per command, pooled: %.0f us; ratio to one bare pooled connect+query %.2f (goal <= 3), "
        "to one bare fresh connect+query %.2f\n",
        setup, setup / pooledBare, setup / paths[1].Median());
  } catch (const std::exception& error) {
    std::cerr << "vardbro_db_setup_benchmark: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
