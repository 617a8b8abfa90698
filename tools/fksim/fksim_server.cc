/*
 * Puts the Simulator on the network with two cpp-httplib servers: an HTTPS server whose OpenSSL
 * context demands a client certificate from the configured CA, and a plain HTTP control server.
 * The constructor sets up TLS and registers the routes. Start binds both ports and runs each
 * server's loop on a thread of its own. Stop, which the destructor also runs, ends the simulator's
 * delays first, then both loops, then joins the threads. Each POST to /ws goes to
 * Simulator::HandleSoap with its Content-Type, its body and the client certificate's subject and
 * serial, and the HttpAnswer becomes the response.
 */
#include "fksim/fksim_server.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "fksim/control_api.h"

namespace vardbro::fksim {
namespace {

// Empties OpenSSL's error queue for this thread and joins the messages with "; ", so the text is
// empty when nothing is queued. ERR_get_error returns 0 once the queue is empty, which ends the
// loop. Each message is cut to fit the 256-byte buffer.
std::string OpenSslErrors() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += (text.empty() ? "" : "; ") + std::string(buffer);
  }
  return text;
}

// Clients may resume their sessions, as FK's service lets them: OpenSSL
// refuses to resume a session of a verified client unless the server names
// the context the session belongs to.
bool AllowSessionResumption(SSL_CTX& context, std::string& problem) {
  static constexpr unsigned char kContext[] = "vardbro-fksim";
  // Subtracting 1 from sizeof leaves out the literal's terminating zero, so only the 13 visible
  // bytes name the context.
  if (SSL_CTX_set_session_id_context(&context, kContext, sizeof kContext - 1) == 1) return true;
  problem = "the TLS session context cannot be set: " + OpenSslErrors();
  return false;
}

// Sets up TLS; on failure leaves the reason in `problem`.
bool SetUpTls(SSL_CTX& context, const ServerSettings& settings, std::string& problem) {
  // Reads the error queue right after the failing call, so `problem` carries OpenSSL's own reasons
  // along with the file name.
  const auto fail = [&](const std::string& what) {
    problem = what + ": " + OpenSslErrors();
    return false;
  };
  SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(&context, settings.certificate.c_str()) != 1) {
    return fail("the server certificate " + settings.certificate.string() + " cannot be used");
  }
  if (SSL_CTX_use_PrivateKey_file(&context, settings.privateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(&context) != 1) {
    return fail("the private key " + settings.privateKey.string() + " cannot be used with the certificate");
  }
  // The client CA file is read twice. The name list is sent to clients in the certificate request,
  // and the verify locations are what their certificates are checked against. The name stack
  // belongs to the context only after SSL_CTX_set_client_CA_list, so on the failure path it is
  // freed here.
  STACK_OF(X509_NAME)* caNames = SSL_load_client_CA_file(settings.clientCa.c_str());
  if (!caNames || SSL_CTX_load_verify_locations(&context, settings.clientCa.c_str(), nullptr) != 1) {
    if (caNames) sk_X509_NAME_pop_free(caNames, X509_NAME_free);
    return fail("the client CA file " + settings.clientCa.string() + " cannot be used");
  }
  SSL_CTX_set_client_CA_list(&context, caNames);
  // With FAIL_IF_NO_PEER_CERT, a client that sends no certificate fails the handshake instead of
  // getting in unverified.
  SSL_CTX_set_verify(&context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  // Runs last, so its result is the result of the whole setup.
  return AllowSessionResumption(context, problem);
}

// Returns an empty identity for a connection without SSL or without a peer certificate.
// SSL_get1_peer_certificate takes a reference, which X509_free gives back at the end. The subject
// is cut to fit 512 bytes. The serial is upper-case hexadecimal with the most significant digit
// first.
ClientIdentity IdentityOf(const httplib::Request& request) {
  ClientIdentity identity;
  if (!request.ssl) return identity;
  X509* certificate = SSL_get1_peer_certificate(request.ssl);
  if (!certificate) return identity;
  char subject[512];
  X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof subject);
  identity.subject = subject;
  if (BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get_serialNumber(certificate), nullptr)) {
    if (char* hex = BN_bn2hex(serial)) {
      identity.serial = hex;
      OPENSSL_free(hex);
    }
    BN_free(serial);
  }
  X509_free(certificate);
  return identity;
}

int Bind(httplib::Server& server, const std::string& address, int port, const char* what) {
  // For port 0 the system picks the port and bind_to_any_port returns it, for example 41234.
  // Otherwise the boolean of bind_to_port maps to the asked port or -1. Either way a negative
  // value means failure.
  const int bound = port == 0 ? server.bind_to_any_port(address) : (server.bind_to_port(address, port) ? port : -1);
  if (bound < 0) {
    throw std::runtime_error(std::string("the ") + what + " cannot listen on " + address + ":" + std::to_string(port));
  }
  return bound;
}

}  // namespace

FksimServer::FksimServer(Simulator& simulator, const ServerSettings& settings)
    : simulator_(simulator), settings_(settings) {
  std::string problem;
  // httplib runs this callback while it constructs the SSLServer, so `problem` is already filled
  // when is_valid is checked below. settings_ is usable here because the initializer list has
  // already set it.
  soap_ = std::make_unique<httplib::SSLServer>([&](SSL_CTX& context) { return SetUpTls(context, settings_, problem); });
  if (!soap_->is_valid()) {
    // Falls back to the raw OpenSSL queue when the context failed before SetUpTls could leave a
    // reason.
    throw std::runtime_error(problem.empty() ? "TLS cannot be set up: " + OpenSslErrors() : problem);
  }
  // An answer goes out at once instead of waiting for the client's delayed
  // acknowledgement of its headers (some 40 ms an exchange).
  soap_->set_tcp_nodelay(true);
  // The handler runs on the server's worker threads, possibly several at once. It passes on
  // whatever Content-Type header the client sent, including an empty one.
  soap_->Post("/ws", [this](const httplib::Request& request, httplib::Response& response) {
    const HttpAnswer answer =
        simulator_.HandleSoap(request.get_header_value("Content-Type"), request.body, IdentityOf(request));
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType.c_str());
  });
  control_ = std::make_unique<httplib::Server>();
  // All control routes are registered before Start binds, so nothing is served without them.
  AddControlRoutes(*control_, simulator_);
}

FksimServer::~FksimServer() { Stop(); }

void FksimServer::Start() {
  // Binding before the loops start makes SoapPort and ControlPort correct as soon as Start
  // returns, even with port 0. The control interface always binds to the loopback address,
  // whatever listenAddress says.
  soapPort_ = Bind(*soap_, settings_.listenAddress, settings_.port, "service");
  controlPort_ = Bind(*control_, "127.0.0.1", settings_.controlPort, "control interface");
  soapThread_ = std::thread([this] { soap_->listen_after_bind(); });
  controlThread_ = std::thread([this] { control_->listen_after_bind(); });
  // stop() only ends a server whose loop runs.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every millisecond for up to 10 seconds. On timeout, Stop joins both threads before the
  // throw, so no joinable std::thread is left to end the process at destruction.
  while (!soap_->is_running() || !control_->is_running()) {
    if (std::chrono::steady_clock::now() > limit) {
      Stop();
      throw std::runtime_error("the service or the control interface did not start serving");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void FksimServer::Stop() {
  // The simulator's delays end first, so a handler held in a scripted delay returns and the server
  // loops can finish. The joinable checks make a second Stop, such as the destructor's after an
  // explicit call, join nothing.
  simulator_.Stop();
  if (soap_) soap_->stop();
  if (control_) control_->stop();
  if (soapThread_.joinable()) soapThread_.join();
  if (controlThread_.joinable()) controlThread_.join();
}

}  // namespace vardbro::fksim
