// Sequential GetMessage exchanges per second against a running vardbro-fksim,
// over TLS with the clinic's client certificate from a store directory, each
// on a data module and SOAP client of its own as the service makes one per
// fetch: first with a full handshake each time, then resuming the TLS session
// of the exchange before. Prints both figures and their ratio.
//
//   transport_bench ENDPOINT CA_FILE CERTIFICATE_ROOT SERIAL CLINIC [EXCHANGES]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/data_module.h"
#include "host/logging/event_log.h"
#include "host/logging/event_reporting.h"
#include "host/registry/settings.h"
#include "util/clock.h"
#include "tanden/port/tanden_port.h"
#include "tanden/transport/data_module_party.h"
#include "tanden/transport/tanden_transport.h"

namespace vardbro {
namespace {

struct Arguments {
  std::string endpoint;
  std::filesystem::path authorityFile;
  std::filesystem::path certificateRoot;
  std::string serial;
  std::string clinic;
  int exchanges = 300;
};

// An installation of the benchmark's own: registry file and logs in a fresh
// temporary directory, the exchange logs written as the service writes them.
class Installation {
 public:
  Installation() {
    setenv("TMPDIR", directory.c_str(), 1);
    OpenProcessRegistry(directory / "vardbro.reg");
    reporting.SetupFileLog();
  }
  ~Installation() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  const std::filesystem::path directory = NewDirectory();
  EventReporting reporting{std::make_unique<RecordingEventSink>()};
  CommandContext context;
  DataModuleOwner owner{reporting, Clock::System(), "transport-bench", directory / "datalinks", {}};

 private:
  static std::filesystem::path NewDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "transport-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    return pattern;
  }
};

tanden::FK_TV_GetMessageRequest GetMessageRequest(const std::string& clinic, int number) {
  tanden::FK_TV_GetMessageRequest request;
  const std::string digits = std::to_string(number);
  request.request_id = "5e0c8a52-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
  request.vendor_name = "Norvida";
  request.user_id = "191212121212";
  request.clinic_id = tanden::Decimal(clinic);
  return request;
}

// One GetMessage on a new data module; throws when it does not come back.
void FetchOnce(Installation& installation, TandenTransport& transport, const Arguments& arguments, int number) {
  TDM2 module(installation.owner, installation.context);
  module.edCertificateText1 = arguments.serial;
  THTTPRIO client = DataModuleSoapClient(module, transport);
  const auto answer = tanden::OpenTandenPort(client)->FK_TV_GetMessage(GetMessageRequest(arguments.clinic, number));
  if (answer.request_id.empty()) throw std::runtime_error("GetMessage came back without a request-id");
}

double ExchangesPerSecond(Installation& installation, const Arguments& arguments, bool resumeTlsSessions) {
  TransportSettings settings;
  settings.internetAddress = arguments.endpoint;
  settings.serverAuthorityFile = arguments.authorityFile;
  settings.certificateRoot = arguments.certificateRoot;
  settings.resumeTlsSessions = resumeTlsSessions;
  TandenTransport transport(
      settings, [](std::string_view) { return std::nullopt; }, installation.reporting);
  FetchOnce(installation, transport, arguments, 0);  // certificate cache and first session
  const auto start = std::chrono::steady_clock::now();
  for (int number = 1; number <= arguments.exchanges; ++number) FetchOnce(installation, transport, arguments, number);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return arguments.exchanges / elapsed.count();
}

Arguments Parse(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    throw std::invalid_argument(
        "usage: transport_bench ENDPOINT CA_FILE CERTIFICATE_ROOT SERIAL CLINIC [EXCHANGES]");
  }
  Arguments arguments{argv[1], argv[2], argv[3], argv[4], argv[5]};
  if (argc == 7) {
    arguments.exchanges = std::atoi(argv[6]);
    if (arguments.exchanges <= 0) throw std::invalid_argument("EXCHANGES must be a positive number");
  }
  return arguments;
}

}  // namespace
}  // namespace vardbro

int main(int argc, char** argv) {
  try {
    const vardbro::Arguments arguments = vardbro::Parse(argc, argv);
    vardbro::Installation installation;
    const double full = vardbro::ExchangesPerSecond(installation, arguments, false);
    const double resumed = vardbro::ExchangesPerSecond(installation, arguments, true);
    std::printf("GetMessage exchanges per second, %d sequential, each on a data module of its own:\n",
                arguments.exchanges);
    std::printf("  full TLS handshake each time:  %8.1f\n", full);
    std::printf("  TLS session resumed:           %8.1f\n", resumed);
    std::printf("  ratio resumed / full:          %8.2f\n", resumed / full);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "transport_bench: %s\n", error.what());
    return 1;
  }
}
