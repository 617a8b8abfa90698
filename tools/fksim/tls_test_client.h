#pragma once

#include <httplib.h>

#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fksim/soap_request.h"
#include "fksim/test_pki.h"
#include "fksim/xml_names.h"
#include "tanden/model/message_reader.h"
#include "tanden/port/soap_client.h"

// Test support: a client of the simulator over TLS with the clinic's
// certificate, just enough to exchange requests; the product's transport is
// built elsewhere.
namespace vardbro::fksim::testing {

inline std::unique_ptr<httplib::SSLClient> ClinicClient(const TestPki& pki, int port) {
  auto client =
      std::make_unique<httplib::SSLClient>("localhost", port, pki.clientCertificate.string(), pki.clientKey.string());
  client->set_ca_cert_path(pki.caCertificate.c_str());
  client->enable_server_certificate_verification(true);
  client->set_read_timeout(120, 0);
  return client;
}

inline std::string SoapContentType(const std::string& action) {
  return "application/soap+xml; charset=utf-8;action=\"" + action + "\"";
}

// The Body of an answer document; a document without one fails the test's
// expectations through an empty node.
inline pugi::xml_node BodyOf(const pugi::xml_document& document) {
  for (const pugi::xml_node child : document.document_element().children()) {
    if (LocalNameOf(child.name()) == "Body") return child;
  }
  return {};
}

// A SOAP fault as the test sees it.
class FaultAnswer : public std::runtime_error {
 public:
  explicit FaultAnswer(const std::string& document) : std::runtime_error("SOAP fault: " + document), text(document) {}
  std::string text;
};

// The port's SoapClient over the simulator: SOAP 1.2 with the action in the
// Content-Type.
class SimulatorSoapClient : public tanden::SoapClient {
 public:
  SimulatorSoapClient(const TestPki& pki, int port) : client_(ClinicClient(pki, port)) {}

  void Exchange(const tanden::TandenOperation&, const std::string& soapAction, const BodyWriter& writeBody,
                const BodyReader& readBody) override {
    pugi::xml_document request;
    pugi::xml_node envelope = request.append_child("SOAP-ENV:Envelope");
    envelope.append_attribute("xmlns:SOAP-ENV") = std::string(kSoap12Namespace).c_str();
    writeBody(envelope.append_child("SOAP-ENV:Body"));
    std::ostringstream text;
    request.save(text, "", pugi::format_raw, pugi::encoding_utf8);

    const httplib::Result result = client_->Post("/ws", text.str(), SoapContentType(soapAction));
    if (!result) throw std::runtime_error("no answer: " + httplib::to_string(result.error()));
    pugi::xml_document answer;
    if (!answer.load_string(result->body.c_str(), tanden::kMessageParseOptions)) {
      throw std::runtime_error("answer not XML: " + result->body);
    }
    const pugi::xml_node body = BodyOf(answer);
    if (result->status != 200 || LocalNameOf(body.first_child().name()) == "Fault") throw FaultAnswer(result->body);
    readBody(body);
  }

 private:
  std::unique_ptr<httplib::SSLClient> client_;
};

}  // namespace vardbro::fksim::testing
