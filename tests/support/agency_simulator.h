#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/program.h"

namespace vardbro::testing {

// One request as the simulator's control interface reports it.
struct SimulatorRequest {
  std::string operation;  // external name, "FK.TV.SubmitClaim.v4"
  std::string requestId;
  std::string organizationNumber;
  std::string clinicId;
  std::string clientSerial;  // most significant byte first, as openssl prints it
  std::string outcome;       // "answered …", "queued …", "fault: …"
  std::string message;       // the request element as XML text
};

// vardbro-fksim as an administrator runs it: a test PKI of its own making in
// `directory`/pki, HTTPS and the control interface on free ports of
// 127.0.0.1. Every control order that the simulator refuses throws
// std::runtime_error with its reason.
class AgencySimulator {
 public:
  struct Options {
    std::string pkcs12Password = "vardbro";
    // --action-host; empty keeps the simulator's default.
    std::string actionHost;
  };

  // Throws std::runtime_error when the PKI cannot be made or the simulator
  // does not announce its ports within a minute.
  AgencySimulator(const std::filesystem::path& executable, const std::filesystem::path& directory,
                  const Options& options);

  const std::filesystem::path& Pki() const { return pki_; }
  // The clinic certificate's serial as DefaultFKCertificate takes it (least
  // significant byte first).
  const std::string& Serial() const { return serial_; }
  // The serial as the received requests report it.
  std::string SerialMostSignificantFirst() const;
  int SoapPort() const { return soapPort_; }
  int ControlPort() const { return controlPort_; }
  // "https://localhost:<port>/ws": the name the server certificate carries.
  std::string Endpoint() const;
  Program& Process() { return *serve_; }

  void Reset() const;
  void Enqueue(const std::string& clinic, const std::string& slotXml) const;
  // `operation` is an external name or "*"; `times` 0 serves all until reset.
  void Answer(const std::string& operation, const std::string& answerXml, int times = 1) const;
  // `httpBody` sent as the whole answer, unchecked: what FK should never send.
  void AnswerRaw(const std::string& operation, const std::string& httpBody, int times = 1) const;
  void Fault(const std::string& operation, const std::string& code, const std::string& text, int times = 1) const;
  void Delay(const std::string& operation, double seconds, int times = 1) const;

  // Every request since start or the last reset, oldest first.
  std::vector<SimulatorRequest> Received() const;
  std::string ReceivedDocument() const;
  int QueueSize(const std::string& clinic) const;
  // How many requests the simulator holds in a delay now.
  int Delayed() const;

 private:
  std::string Post(const std::string& path, const std::string& body = "") const;
  std::string Get(const std::string& path) const;

  std::filesystem::path pki_;
  std::string serial_;
  std::unique_ptr<Program> serve_;
  int soapPort_ = 0;
  int controlPort_ = 0;
};

}  // namespace vardbro::testing
