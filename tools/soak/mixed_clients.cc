/*
 * Runs the soak's client threads and tallies what they did. Each thread loops over the command mix
 * and times every send. Under the mutex it adds the time to Figures on success, or counts the
 * failure text. Take hands over the tally and starts an empty one. Stop, or the destructor,
 * requests the stop and joins the threads.
 */
#include "soak/mixed_clients.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace vardbro::soak {

const char* NameOf(CommandKind kind) {
  switch (kind) {
    case CommandKind::Version:
      return "Get_Version";
    case CommandKind::Connection:
      return "Check_Connection";
    case CommandKind::PatientCheck:
      return "Check_Patient";
    case CommandKind::Fetch:
      return "Timer_FetchAllMessages";
  }
  return "?";
}

int Figures::Commands() const {
  // Failures count as commands too, on top of every success time recorded.
  int commands = Failed();
  for (const auto& [kind, times] : milliseconds) commands += static_cast<int>(times.size());
  return commands;
}

int Figures::Failed() const {
  int failed = 0;
  for (const auto& [what, count] : failures) failed += count;
  return failed;
}

double Figures::MedianMilliseconds(CommandKind kind) const {
  const auto found = milliseconds.find(kind);
  if (found == milliseconds.end() || found->second.empty()) return 0;
  std::vector<double> times = found->second;
  // For an even count the upper middle is taken: times 1, 2, 3, 4 give index 2, so 3.
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}

MixedClients::MixedClients(int clients, SendCommand send) : send_(std::move(send)) {
  for (int number = 0; number < clients; ++number) {
    threads_.emplace_back([this, number](const std::stop_token& stop) { Client(stop, number); });
  }
}

Figures MixedClients::Take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(figures_, Figures{});
}

void MixedClients::Stop() {
  for (std::jthread& thread : threads_) thread.request_stop();
  // Each thread first finishes the command it is sending, as the loop checks for a stop only
  // between commands.
  threads_.clear();  // joins
}

void MixedClients::Client(const std::stop_token& stop, int number) {
  using Clock = std::chrono::steady_clock;
  // Each client starts at another point of the mix, so that every kind runs
  // all the time.
  for (size_t turn = static_cast<size_t>(number); !stop.stop_requested(); ++turn) {
    // Client 1, for one, starts at Connection and goes on with PatientCheck, Fetch and Version.
    const CommandKind kind = kCommandKinds[turn % std::size(kCommandKinds)];
    const Clock::time_point start = Clock::now();
    std::string failure;
    try {
      failure = send_(number, kind);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The lock is taken after the clock stops, so waiting for it is not counted in the time.
    const std::lock_guard lock(mutex_);
    if (failure.empty()) {
      figures_.milliseconds[kind].push_back(milliseconds);
    } else {
      ++figures_.failures[std::string(NameOf(kind)) + ": " + failure];
    }
  }
}

}  // namespace vardbro::soak
