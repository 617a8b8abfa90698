#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vardbro::soak {

// The commands of the mix, each client taking them in turn.
enum class CommandKind { Version, Connection, PatientCheck, Fetch };
inline constexpr CommandKind kCommandKinds[] = {CommandKind::Version, CommandKind::Connection,
                                                CommandKind::PatientCheck, CommandKind::Fetch};
const char* NameOf(CommandKind kind);

// What the clients did since the last look.
struct Figures {
  std::map<CommandKind, std::vector<double>> milliseconds;  // per command that succeeded
  std::map<std::string, int> failures;                      // what went wrong → how often

  int Commands() const;
  int Failed() const;
  // The median time of a kind, 0 when none ran.
  double MedianMilliseconds(CommandKind kind) const;
};

// Sends one command of a kind for a client (numbered from 0) and gives the
// empty text when it succeeded, else what went wrong.
using SendCommand = std::function<std::string(int client, CommandKind kind)>;

// Clients that each send the commands of the mix one after the other, as
// fast as the program answers, until they are stopped (or destroyed).
class MixedClients {
 public:
  MixedClients(int clients, SendCommand send);
  ~MixedClients() { Stop(); }
  MixedClients(const MixedClients&) = delete;
  MixedClients& operator=(const MixedClients&) = delete;

  // The figures since the last call, and a fresh start for the next ones.
  Figures Take();
  // Waits for each client's command in progress.
  void Stop();

 private:
  void Client(const std::stop_token& stop, int number);

  SendCommand send_;
  std::mutex mutex_;
  Figures figures_;
  std::vector<std::jthread> threads_;
};

}  // namespace vardbro::soak
