// The real vardbro updating itself from an update server and handing over to
// the new program.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host/registry/settings.h"
#include "host/service/program_version.h"
#include "host/update/downloaded_program.h"
#include "support/free_port.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/tls_test_server.h"
#include "util/clock.h"
#include "util/scope_exit.h"

namespace vardbro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFile;
using testing::WaitUntil;
using testing::WriteFile;

// The version with every digit made a 9: newer, and of the same length, so
// that nothing else in the program file moves when its stamp is changed.
std::string Nines(std::string version) {
  for (char& c : version) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) c = '9';
  }
  return version;
}

std::string WithStamp(std::string program, const std::string& from, const std::string& to) {
  const std::string marker(kProductVersionMarker);
  const size_t at = program.find(marker + from + std::string(1, '\0'));
  if (at == std::string::npos) throw std::runtime_error("the program carries no version stamp " + from);
  program.replace(at + marker.size(), from.size(), to);
  return program;
}

// The processes running `executable`.
std::vector<pid_t> ProcessesOf(const fs::path& executable) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    const fs::path running = fs::read_symlink(entry.path() / "exe", error);
    if (!error && running == executable) found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

std::string Reply(int port, const std::string& command) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(2);
  const auto answer = client.Get("/" + command);
  return answer && answer->status == 200 ? answer->body : "";
}

TEST(SelfUpdateProgramTest, TheProgramUpdatesItselfAndTheNewVersionServesInItsPlace) {
  const testing::TempDir dir;
  const fs::path programDir = dir / "program";
  const fs::path program = programDir / "vardbro";
  fs::create_directories(programDir);
  fs::create_directories(dir / "tmp");
  const std::string original = ReadFile(VARDBRO_EXECUTABLE);
  WriteFile(program, original);
  fs::permissions(program, fs::perms(0755));
  const std::string currentVersion = ProductVersionOfFile(VARDBRO_EXECUTABLE).value();
  const std::string nextVersion = Nines(currentVersion);
  const std::string next = WithStamp(original, currentVersion, nextVersion);

  // The maker's update server, trusted through the installation's authority file.
  const testing::TestCertificateAuthority authority("Update CA");
  const testing::TestCertificate certificate =
      authority.Issue({.commonName = "update server", .serialDer = "\x01", .server = true});
  testing::TlsTestServer server({certificate.certificatePem, certificate.privateKeyPem, ""});
  std::mutex mutex;
  std::vector<std::string> asked;
  server.http().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    asked.push_back(request.path);
    if (request.path == "/connect") {
      response.set_content("Authentication is required!", "text/plain");
    } else if (request.path.find("$GENERELLVERSION$") != std::string::npos) {
      response.set_content("[Programversion]\r\nversionsnummer=" + std::to_string(VersionNumberOf(nextVersion)) +
                               "\r\nsha256=" + Sha256Hex(next) + "\r\n",
                           "text/plain");
    } else if (request.path.find("$GENERELLUPDATE$") != std::string::npos) {
      response.set_content(next, "application/octet-stream");
    } else {
      response.status = 404;
    }
  });
  server.Start();

  const int port = testing::FreeTcpPort();
  WriteFile(dir / "authorities.pem", authority.CertificatePem());
  OpenProcessRegistry(dir / "vardbro.reg");
  WriteSetting("\\Port", "TcpIPPort", std::to_string(port));
  WriteSetting("\\Update", "DefaultHost", server.Url("").substr(std::string("https://").size()));
  WriteSetting("\\Update", "User", "vardbro");
  WriteSetting("\\Update", "Password", "hemligt");
  WriteSetting("\\Update", "AuthorityFile", (dir / "authorities.pem").string());

  // Whatever happens below, no program of this test outlives it (the one the
  // hand-over starts is not our child).
  const ScopeExit killLeftovers([&] {
    for (const pid_t pid : ProcessesOf(program)) kill(pid, SIGKILL);
  });
  testing::Program old(program, {"--registry", (dir / "vardbro.reg").string()},
                       {{"TMPDIR", (dir / "tmp").string()},
                        {"VARDBRO_REGISTRY", ""},
                        {"VARDBRO_TICK_MILLISECONDS", "300"}},
                       dir / "out");
  // The hand-over ends the old program with exit code 1 once the new one runs.
  EXPECT_EQ(old.WaitForExit(120s), 1) << old.Stderr();
  EXPECT_TRUE(WaitUntil([&] { return Reply(port, "Get_Version") == "OK:" + nextVersion; }, 60s));
  const std::vector<pid_t> successors = ProcessesOf(program);
  ASSERT_EQ(successors.size(), 1u);

  EXPECT_TRUE(ReadFile(program) == next);
  EXPECT_TRUE(ReadFile(programDir / "Old_vardbro") == original);
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));
  const std::string log = ReadFile(dir / "tmp" / "NV_Vardbro_LoggDir" / ("UpdateService_" + FormatCompactDate(Clock::System().LocalNow()) + ".log"));
  EXPECT_NE(log.find("New version available. Restarting application."), std::string::npos) << log;

  // The new program asks too, at its first tick, finds itself the newest and
  // stays; it stops as always.
  const auto downloads = [&] {
    std::lock_guard lock(mutex);
    size_t versionFiles = 0, programs = 0;
    for (const std::string& path : asked) {
      versionFiles += path.find("$GENERELLVERSION$") != std::string::npos;
      programs += path.find("$GENERELLUPDATE$") != std::string::npos;
    }
    return std::make_pair(versionFiles, programs);
  };
  EXPECT_TRUE(WaitUntil([&] { return downloads().first == 2; }, 30s));
  EXPECT_EQ(downloads().second, 1u);
  kill(successors.front(), SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(program).empty(); }, 30s));
}

}  // namespace
}  // namespace vardbro
