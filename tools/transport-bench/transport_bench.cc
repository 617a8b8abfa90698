// Sequential GetMessage exchanges per second against a running vardbro-fksim,
// over TLS with the clinic's client certificate:
// - through the transport, each on a data module and SOAP client of its own
//   as the service makes one per fetch, the certificate from a store
//   directory: first with a full handshake each time, then resuming the TLS
//   session of the exchange before;
// - the baseline: the same request bodies POSTed with bare libcurl, one easy
//   handle, the same certificate as PEM files, a new connection each time
//   that resumes the session of the one before.
// Prints the three rates and how many times the baseline's rate the
// transport's (resumed) is.
//
//   transport_bench ENDPOINT CA_FILE CERTIFICATE_ROOT SERIAL CLINIC CLIENT_PEM CLIENT_KEY_PEM [EXCHANGES]

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/data_module.h"
#include "host/logging/event_log.h"
#include "host/logging/event_reporting.h"
#include "host/registry/settings.h"
#include "operations/exchange/data_module_party.h"
#include "tanden/model/message_writer.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/port/tanden_port.h"
#include "tanden/transport/soap_envelope.h"
#include "tanden/transport/tanden_transport.h"
#include "util/clock.h"

namespace vardbro {
namespace {

struct Arguments {
  std::string endpoint;
  std::filesystem::path authorityFile;
  std::filesystem::path certificateRoot;
  std::string serial;
  std::string clinic;
  std::filesystem::path clientCertificatePem;
  std::filesystem::path clientKeyPem;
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

tanden::GetMessageRequest GetMessageRequest(const std::string& clinic, int number) {
  tanden::GetMessageRequest request;
  const std::string digits = std::to_string(number);
  request.requestId = "5e0c8a52-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
  request.vendorName = "Norvida";
  request.userId = "191212121212";
  request.clinicId = tanden::Decimal(clinic);
  return request;
}

// One way of making exchange number `number` (1, 2, …; 0 fills caches).
using Contender = std::function<void(int number)>;

// Exchanges per second of each contender, measured in interleaved rounds so
// that load that other programs put on the machine meanwhile weighs on all
// of them alike.
std::vector<double> PerSecond(int exchanges, const std::vector<Contender>& contenders) {
  constexpr int kRounds = 10;
  std::vector<std::chrono::duration<double>> elapsed(contenders.size());
  std::vector<int> done(contenders.size(), 0);
  for (const Contender& contender : contenders) contender(0);
  for (int round = 1; round <= kRounds; ++round) {
    for (size_t index = 0; index < contenders.size(); ++index) {
      const auto start = std::chrono::steady_clock::now();
      for (; done[index] < exchanges * round / kRounds; ++done[index]) contenders[index](done[index] + 1);
      elapsed[index] += std::chrono::steady_clock::now() - start;
    }
  }
  std::vector<double> rates;
  for (const auto& time : elapsed) rates.push_back(exchanges / time.count());
  return rates;
}

// One GetMessage on a new data module; throws when it does not come back.
void FetchOnce(Installation& installation, TandenTransport& transport, const Arguments& arguments, int number) {
  DataModule module(installation.owner, installation.context);
  ExchangeValues values{.certificateSerial = arguments.serial};
  TandenSoapClient client = DataModuleSoapClient(module, values, transport);
  const auto answer = tanden::OpenTandenPort(client)->GetMessage(GetMessageRequest(arguments.clinic, number));
  if (answer.requestId.empty()) throw std::runtime_error("GetMessage came back without a request-id");
}

std::unique_ptr<TandenTransport> Transport(Installation& installation, const Arguments& arguments,
                                           bool resumeTlsSessions) {
  TransportSettings settings;
  settings.internetAddress = arguments.endpoint;
  settings.serverAuthorityFile = arguments.authorityFile;
  settings.certificateRoot = arguments.certificateRoot;
  settings.resumeTlsSessions = resumeTlsSessions;
  return std::make_unique<TandenTransport>(
      settings, [](std::string_view) { return std::nullopt; }, installation.reporting);
}

// The envelope the transport sends for GetMessage number `number`.
std::string GetMessageEnvelope(const Arguments& arguments, int number) {
  pugi::xml_document document;
  const pugi::xml_node body = document.append_child("SOAP-ENV:Body");
  tanden::WriteMessageElement(body, GetMessageRequest(arguments.clinic, number),
                              tanden::ReadTandenHosts().TypesNamespace());
  return SoapRequestEnvelope(StandaloneElementXml(body.first_child()));
}

size_t KeepAnswer(char* data, size_t size, size_t count, void* answer) {
  static_cast<std::string*>(answer)->append(data, size * count);
  return size * count;
}

// The baseline: what libcurl alone takes for the same POSTs.
class BareCurl {
 public:
  explicit BareCurl(const Arguments& arguments) : curl_(curl_easy_init()) {
    if (curl_ == nullptr) throw std::runtime_error("libcurl cannot start a transfer");
    const std::string action = tanden::ReadTandenHosts().SoapAction(tanden::TandenOperationNamed("FK_TV_GetMessage"));
    contentType_ = "Content-Type: application/soap+xml; charset=utf-8;action=\"" + action + "\"";
    headers_ = curl_slist_append(headers_, contentType_.c_str());
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(curl_, CURLOPT_URL, arguments.endpoint.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl_, CURLOPT_SSLCERT, arguments.clientCertificatePem.c_str());
    curl_easy_setopt(curl_, CURLOPT_SSLKEY, arguments.clientKeyPem.c_str());
    curl_easy_setopt(curl_, CURLOPT_CAINFO, arguments.authorityFile.c_str());
    // A connection of its own each time, resuming the TLS session of the one
    // before, as the transport's exchanges do.
    curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, KeepAnswer);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer_);
  }
  ~BareCurl() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }
  BareCurl(const BareCurl&) = delete;
  BareCurl& operator=(const BareCurl&) = delete;

  void Post(const std::string& body) {
    answer_.clear();
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (const CURLcode result = curl_easy_perform(curl_); result != CURLE_OK) {
      throw std::runtime_error(std::string("bare libcurl: ") + curl_easy_strerror(result));
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 || answer_.find("GetMessageResponse") == std::string::npos) {
      throw std::runtime_error("bare libcurl: GetMessage answered " + std::to_string(status) + ": " + answer_);
    }
  }

 private:
  CURL* curl_;
  curl_slist* headers_ = nullptr;
  std::string contentType_;
  std::string answer_;
};

Arguments Parse(int argc, char** argv) {
  if (argc != 8 && argc != 9) {
    throw std::invalid_argument(
        "usage: transport_bench ENDPOINT CA_FILE CERTIFICATE_ROOT SERIAL CLINIC CLIENT_PEM CLIENT_KEY_PEM "
        "[EXCHANGES]");
  }
  Arguments arguments{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]};
  if (argc == 9) {
    arguments.exchanges = std::atoi(argv[8]);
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
    const auto fullHandshakes = vardbro::Transport(installation, arguments, false);
    const auto resumedSessions = vardbro::Transport(installation, arguments, true);
    std::vector<std::string> bodies;
    for (int number = 0; number <= arguments.exchanges; ++number) {
      bodies.push_back(vardbro::GetMessageEnvelope(arguments, number));
    }
    vardbro::BareCurl curl(arguments);
    const std::vector<double> rates =
        vardbro::PerSecond(arguments.exchanges,
                           {[&](int number) { vardbro::FetchOnce(installation, *fullHandshakes, arguments, number); },
                            [&](int number) { vardbro::FetchOnce(installation, *resumedSessions, arguments, number); },
                            [&](int number) { curl.Post(bodies.at(number)); }});
    const double full = rates[0];
    const double resumed = rates[1];
    const double bare = rates[2];
    std::printf("GetMessage exchanges per second, %d sequential each, in interleaved rounds:\n", arguments.exchanges);
    std::printf("  transport, full TLS handshake each time:   %8.1f\n", full);
    std::printf("  transport, TLS session resumed:            %8.1f\n", resumed);
    std::printf("  bare libcurl POST, TLS session resumed:    %8.1f\n", bare);
    std::printf("  ratio bare libcurl / transport (resumed):  %8.2f\n", bare / resumed);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "transport_bench: %s\n", error.what());
    return 1;
  }
}
