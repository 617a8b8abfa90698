/*
 * Runs the agency simulator executable twice: once to make a test PKI and read the clinic's
 * serial, then as a TLS server that checks client certificates. The server's two ports are left to
 * the system (port 0) and read back from the line it announces on stdout. After that, every method
 * talks plain HTTP to the control port, with Post for what changes the simulator's behaviour and
 * Get for what it reports. Any failed or refused control call throws std::runtime_error. Received
 * turns the XML list of requests into SimulatorRequest records.
 */
#include "support/agency_simulator.h"

#include <httplib.h>

#include <pugixml.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace vardbro::testing {

namespace {

// One limit serves both for making the PKI and for waiting for the server's announcement.
constexpr auto kLimit = std::chrono::seconds(60);

std::string Times(int times) { return std::to_string(times); }

}  // namespace

AgencySimulator::AgencySimulator(const std::filesystem::path& executable, const std::filesystem::path& directory,
                                 const Options& options)
    : pki_(directory / "pki") {
  std::filesystem::create_directories(directory / "make");
  Program make(executable, {"--make-test-pki", pki_.string(), "--pki-password", options.pkcs12Password}, {},
               directory / "make");
  if (make.WaitForExit(kLimit) != 0) throw std::runtime_error("no test PKI: " + make.Stderr());
  serial_ = ReadFile(pki_ / "clinic-serial.txt");
  // Drops trailing newlines, so the serial holds only the text the PKI maker wrote on its line.
  serial_.erase(serial_.find_last_not_of('\n') + 1);

  std::vector<std::string> arguments{"--cert",         (pki_ / "server.pem").string(),
                                     "--key",          (pki_ / "server-key.pem").string(),
                                     "--client-ca",    (pki_ / "ca.pem").string(),
                                     "--port",         "0",
                                     "--control-port", "0"};
  if (!options.actionHost.empty()) arguments.insert(arguments.end(), {"--action-host", options.actionHost});
  std::filesystem::create_directories(directory / "serve");
  serve_ = std::make_unique<Program>(executable, arguments, std::map<std::string, std::string>{}, directory / "serve");
  // The first group is the SOAP port and the second the control port.
  const std::regex announcement(R"(https://127\.0\.0\.1:(\d+)/ws, control on http://127\.0\.0\.1:(\d+)/)");
  std::smatch ports;
  std::string out;
  // out is assigned from Stdout on each poll and lives outside the lambda, so the matches in ports
  // still point into valid text when they are read below.
  if (!WaitUntil([&] { return std::regex_search(out = serve_->Stdout(), ports, announcement); }, kLimit)) {
    throw std::runtime_error("the simulator does not serve: " + serve_->Stderr());
  }
  soapPort_ = std::stoi(ports[1]);
  controlPort_ = std::stoi(ports[2]);
}

std::string AgencySimulator::SerialMostSignificantFirst() const {
  std::string text;
  // Reverses the order of the byte pairs; for example, "563412" gives "12" (i=6), then "34" (i=4),
  // then "56" (i=2), which is "123456". The loop stops once fewer than two characters remain.
  for (std::size_t i = serial_.size(); i >= 2; i -= 2) text += serial_.substr(i - 2, 2);
  return text;
}

std::string AgencySimulator::Endpoint() const { return "https://localhost:" + std::to_string(soapPort_) + "/ws"; }

std::string AgencySimulator::Post(const std::string& path, const std::string& body) const {
  // Only status 200 counts as success, and the body is returned; a missing answer and a refusal
  // throw different messages.
  const httplib::Result result = httplib::Client("127.0.0.1", controlPort_).Post(path.c_str(), body, "text/xml");
  if (!result) throw std::runtime_error("the simulator's control interface does not answer " + path);
  if (result->status != 200) throw std::runtime_error("the simulator refused " + path + ": " + result->body);
  return result->body;
}

std::string AgencySimulator::Get(const std::string& path) const {
  const httplib::Result result = httplib::Client("127.0.0.1", controlPort_).Get(path.c_str());
  // Unlike Post, no answer and a refusal throw the same message.
  if (!result || result->status != 200) throw std::runtime_error("the simulator's control interface fails " + path);
  return result->body;
}

void AgencySimulator::Reset() const { Post("/control/reset"); }

void AgencySimulator::Enqueue(const std::string& clinic, const std::string& slotXml) const {
  Post(httplib::append_query_params("/control/enqueue", {{"clinic", clinic}}), slotXml);
}

void AgencySimulator::Answer(const std::string& operation, const std::string& answerXml, int times) const {
  Post(httplib::append_query_params("/control/answer", {{"operation", operation}, {"times", Times(times)}}), answerXml);
}

void AgencySimulator::AnswerRaw(const std::string& operation, const std::string& httpBody, int times) const {
  // raw=1 makes the simulator send httpBody as the whole reply body.
  Post(httplib::append_query_params("/control/answer",
                                    {{"operation", operation}, {"times", Times(times)}, {"raw", "1"}}),
       httpBody);
}

void AgencySimulator::Fault(const std::string& operation, const std::string& code, const std::string& text,
                            int times) const {
  Post(httplib::append_query_params(
      "/control/fault", {{"operation", operation}, {"times", Times(times)}, {"code", code}, {"text", text}}));
}

void AgencySimulator::Delay(const std::string& operation, double seconds, int times) const {
  // Default stream formatting writes 0.5 as "0.5" and 2.0 as "2".
  std::ostringstream text;
  text << seconds;
  Post(httplib::append_query_params("/control/delay",
                                    {{"operation", operation}, {"times", Times(times)}, {"seconds", text.str()}}));
}

std::string AgencySimulator::ReceivedDocument() const { return Get("/control/received"); }

std::vector<SimulatorRequest> AgencySimulator::Received() const {
  const std::string text = ReceivedDocument();
  pugi::xml_document document;
  if (!document.load_string(text.c_str())) throw std::runtime_error("the simulator's received list is no XML: " + text);
  std::vector<SimulatorRequest> requests;
  // pugixml returns an empty string for a missing attribute or message child, so such fields come
  // out empty instead of failing.
  for (const pugi::xml_node request : document.child("received").children("request")) {
    requests.push_back({request.attribute("operation").value(), request.attribute("request-id").value(),
                        request.attribute("organization-number").value(), request.attribute("clinic-id").value(),
                        request.attribute("client-serial").value(), request.attribute("outcome").value(),
                        request.child_value("message")});
  }
  return requests;
}

int AgencySimulator::QueueSize(const std::string& clinic) const {
  // std::stoi throws when the reply does not start with a number.
  return std::stoi(Get(httplib::append_query_params("/control/queue", {{"clinic", clinic}})));
}

int AgencySimulator::Delayed() const { return std::stoi(Get("/control/delayed")); }

}  // namespace vardbro::testing
