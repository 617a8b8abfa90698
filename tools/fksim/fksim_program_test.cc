// The program as an administrator runs it: a test PKI, then the service with
// it, then a stop by signal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "fksim/tls_test_client.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace vardbro::fksim {
namespace {

using ::testing::HasSubstr;
using vardbro::testing::Program;
using vardbro::testing::TempDir;
using vardbro::testing::WaitUntil;

// Every wait on a child process has this bound, so a hung process fails the test instead of
// blocking it.
constexpr auto kLimit = std::chrono::seconds(60);

// A folder for one run's output.
std::filesystem::path Output(const TempDir& dir, const std::string& name) {
  // Creates the folder and any parents before returning it. create_directories does nothing for a
  // folder that already exists.
  std::filesystem::create_directories(dir / name);
  return dir / name;
}

TEST(FksimProgramTest, MakesATestPkiServesWithItAndStopsOnSignal) {
  TempDir dir;
  Program make(VARDBRO_FKSIM, {"--make-test-pki", (dir / "pki").string(), "--pki-password", "hemligt"}, {},
               Output(dir, "make"));
  ASSERT_EQ(make.WaitForExit(kLimit), 0) << make.Stderr();
  // The file's last character is dropped before the search in stdout, so the serial must be
  // printed without the line end that closes the file.
  const std::string serial = vardbro::testing::ReadFile(dir / "pki" / "clinic-serial.txt");
  EXPECT_THAT(make.Stdout(), HasSubstr(serial.substr(0, serial.size() - 1)));
  for (const char* file : {"ca.pem", "server.pem", "server-key.pem", "clinic.pem", "clinic-key.pem", "clinic.p12"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / "pki" / file)) << file;
  }

  // With ports of 0 the program picks free ports, and the test learns them from the announcement
  // line it prints.
  Program serve(VARDBRO_FKSIM,
                {"--cert", (dir / "pki" / "server.pem").string(), "--key", (dir / "pki" / "server-key.pem").string(),
                 "--client-ca", (dir / "pki" / "ca.pem").string(), "--port", "0", "--control-port", "0"},
                {}, Output(dir, "serve"));
  std::smatch ports;
  std::string out;
  // Group 1 captures the service port and group 2 the control port.
  const std::regex announcement(R"(https://127\.0\.0\.1:(\d+)/ws, control on http://127\.0\.0\.1:(\d+)/)");
  // stdout is read again on each poll until the announcement shows up, and `out` keeps the text
  // that `ports` refers to.
  ASSERT_TRUE(WaitUntil([&] { return std::regex_search(out = serve.Stdout(), ports, announcement); }, kLimit))
      << serve.Stderr();

  TestPki pki;
  pki.caCertificate = dir / "pki" / "ca.pem";
  pki.clientCertificate = dir / "pki" / "clinic.pem";
  pki.clientKey = dir / "pki" / "clinic-key.pem";
  // A body that is not XML must still get an answer: status 500, carrying a fault.
  const httplib::Result answer = fksim::testing::ClinicClient(pki, std::stoi(ports[1]))
                                     ->Post("/ws", "not xml", "application/soap+xml; charset=utf-8");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  httplib::Client control("127.0.0.1", std::stoi(ports[2]));
  EXPECT_EQ(control.Post("/control/reset", "", "text/plain")->status, 200);
  // The log line may be written after the answer is sent, so it is polled for.
  EXPECT_TRUE(WaitUntil([&] { return serve.Stdout().find("not well-formed") != std::string::npos; }, kLimit))
      << "each request is logged";

  // SIGTERM must end the program with exit code 0.
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.WaitForExit(kLimit), 0);
}

TEST(FksimProgramTest, HelpStatesTheRulesAndAWrongOptionIsNamed) {
  TempDir dir;
  Program help(VARDBRO_FKSIM, {"--help"}, {}, Output(dir, "help"));
  ASSERT_EQ(help.WaitForExit(kLimit), 0);
  EXPECT_THAT(help.Stdout(), HasSubstr("treatment code 999"));
  EXPECT_THAT(help.Stdout(), HasSubstr("/control/enqueue"));

  // Option errors exit with 2 and name the option. A certificate file that cannot be used exits
  // with 1.
  Program missing(VARDBRO_FKSIM, {"--port", "8443"}, {}, Output(dir, "missing"));
  EXPECT_EQ(missing.WaitForExit(kLimit), 2);
  EXPECT_THAT(missing.Stderr(), HasSubstr("--cert is required"));
  Program wrong(VARDBRO_FKSIM, {"--port", "http"}, {}, Output(dir, "wrong"));
  EXPECT_EQ(wrong.WaitForExit(kLimit), 2);
  EXPECT_THAT(wrong.Stderr(), HasSubstr("--port needs a port number"));
  Program unusable(VARDBRO_FKSIM, {"--cert", (dir / "none.pem").string(), "--key", "k", "--client-ca", "c"}, {},
                   Output(dir, "unusable"));
  EXPECT_EQ(unusable.WaitForExit(kLimit), 1);
  EXPECT_THAT(unusable.Stderr(), HasSubstr("none.pem cannot be used"));
}

}  // namespace
}  // namespace vardbro::fksim
