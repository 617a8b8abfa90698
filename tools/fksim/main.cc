// vardbro-fksim: the agency simulator as a program.
#include <csignal>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fksim/fksim_options.h"
#include "fksim/fksim_server.h"
#include "fksim/simulator.h"
#include "fksim/test_pki.h"

namespace {

// Runs until SIGINT or SIGTERM.
int Serve(const vardbro::fksim::FksimOptions& options) {
  // The set holds only SIGINT and SIGTERM. sigwait below takes whichever of them arrives first, in
  // this thread, and the process does not end by default.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked before the server's threads start, so that they inherit it.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // The server is declared after the simulator, so it is destroyed first, and the simulator it was
  // given outlives it.
  vardbro::fksim::Simulator simulator(options.hosts, std::cout);
  vardbro::fksim::FksimServer server(simulator, options.server);
  server.Start();
  std::cout << "vardbro-fksim: service on https://" << options.server.listenAddress << ":" << server.SoapPort()
            << "/ws, control on http://127.0.0.1:" << server.ControlPort() << "/control/" << std::endl;
  int signal = 0;
  // Blocks until one of the two signals arrives; which one it was is not looked at.
  sigwait(&signals, &signal);
  std::cout << "vardbro-fksim: stopping" << std::endl;
  // The server is stopped explicitly before the locals go out of scope.
  server.Stop();
  return 0;
}

}  // namespace

// Exit codes: 0 for help, for the test PKI run or for a normal stop; 2 when an
// std::invalid_argument escapes; 1 for any other std::exception.
int main(int argc, char** argv) {
  try {
    const vardbro::fksim::FksimOptions options =
        vardbro::fksim::ParseFksimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << vardbro::fksim::FksimHelp();
      return 0;
    }
    // Making the test PKI ends the program without serving. The lines printed name the files it
    // produced.
    if (options.testPkiDirectory) {
      const vardbro::fksim::TestPki pki = vardbro::fksim::MakeTestPki(*options.testPkiDirectory, options.pkiPassword);
      std::cout << "CA:                 " << pki.caCertificate.string() << "\n"
                << "server certificate: " << pki.serverCertificate.string() << "\n"
                << "server key:         " << pki.serverKey.string() << "\n"
                << "clinic certificate: " << pki.clientCertificate.string() << " (key " << pki.clientKey.string()
                << ")\n"
                << "clinic PKCS#12:     " << pki.clientPkcs12.string() << "\n"
                << "clinic serial:      " << pki.clientSerial << " (as DefaultFKCertificate takes it)\n";
      return 0;
    }
    return Serve(options);
  } catch (const std::invalid_argument& error) {
    std::cerr << "vardbro-fksim: " << error.what() << "\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "vardbro-fksim: " << error.what() << "\n";
    return 1;
  }
}
