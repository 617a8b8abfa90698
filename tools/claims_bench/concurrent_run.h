#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vardbro::claims_bench {

// One client's way of submitting a basket: the empty text when the
// submission succeeded, else what went wrong (the reply, the error).
using Submitter = std::function<std::string(int basket)>;
// Makes a client's submitter on that client's own thread, before the clock
// starts (its connections, its TLS handle).
using SubmitterFactory = std::function<Submitter()>;

struct RunResult {
  int commands = 0;
  double seconds = 0;
  std::map<std::string, int> failures;  // what went wrong → how often

  int Failed() const;
  double PerSecond() const { return commands / seconds; }
};

// Submits every basket of `baskets` once, `clients` at a time, each client
// taking the next basket when it is done with one. Timed from the moment
// every client is ready until the last submission ends.
RunResult RunConcurrently(int clients, const std::vector<int>& baskets, const SubmitterFactory& makeSubmitter);

}  // namespace vardbro::claims_bench
