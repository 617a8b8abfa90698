/*
 * Runs submitters on parallel threads that share one atomic index into the basket list, so each
 * basket goes to one client. A barrier holds all clients and the timer until every submitter has
 * been made. Failures are tallied by their text under a mutex.
 */
#include "claims_bench/concurrent_run.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace vardbro::claims_bench {

int RunResult::Failed() const {
  int failed = 0;
  for (const auto& [what, count] : failures) failed += count;
  return failed;
}

RunResult RunConcurrently(int clients, const std::vector<int>& baskets, const SubmitterFactory& makeSubmitter) {
  using Clock = std::chrono::steady_clock;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  RunResult result;
  Clock::time_point start;
  // There are clients + 1 parties because the calling thread also arrives, so the clock starts
  // only after every client's set-up.
  std::barrier ready(clients + 1);

  const auto client = [&] {
    Submitter submit;
    std::string setupError;
    try {
      submit = makeSubmitter();
    } catch (const std::exception& error) {
      setupError = std::string("client set-up: ") + error.what();
    }
    ready.arrive_and_wait();
    for (size_t i = next++; i < baskets.size(); i = next++) {
      // A client whose set-up failed still takes baskets and records each one as a set-up failure,
      // so every basket is counted.
      std::string failure = setupError;
      if (failure.empty()) {
        try {
          failure = submit(baskets[i]);
        } catch (const std::exception& error) {
          failure = error.what();
        }
      }
      if (!failure.empty()) {
        const std::lock_guard lock(mutex);
        ++result.failures[failure];
      }
    }
  };

  std::vector<std::jthread> threads;
  for (int i = 0; i < clients; ++i) threads.emplace_back(client);
  ready.arrive_and_wait();
  start = Clock::now();
  threads.clear();  // joins
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.commands = static_cast<int>(baskets.size());
  return result;
}

}  // namespace vardbro::claims_bench
