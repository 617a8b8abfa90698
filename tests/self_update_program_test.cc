// The real vardbro updating itself from an update server and handing over to
// the new program.
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/registry/settings.h"
#include "program/service/program_version.h"
#include "program/update/downloaded_program.h"
#include "support/free_port.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/test_signing_key.h"
#include "support/tls_test_server.h"
#include "util/clock.h"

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

// An installation of the real program in a folder of its own, with the
// maker's update server, trusted through the installation's authority file,
// and the maker's signing key.
class UpdateInstallation {
 public:
  struct Offer {
    std::string versionsnummer;
    std::string program;
    std::optional<std::string> signature;  // none: the server has none
  };

  UpdateInstallation() {
    fs::create_directories(programDir);
    fs::create_directories(dir / "tmp");
    WriteFile(program, original);
    fs::permissions(program, fs::perms(0755));
    server_.Http().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      asked_.push_back(request.path);
      const auto is = [&](const char* kind) { return request.path.find(kind) != std::string::npos; };
      if (request.path == "/connect") {
        response.set_content("Authentication is required!", "text/plain");
      } else if (is("$GENERELLVERSION$")) {
        response.set_content("[Programversion]\r\nversionsnummer=" + offer_.versionsnummer +
                                 "\r\nsha256=" + Sha256Hex(offer_.program) + "\r\n",
                             "text/plain");
      } else if (is("$GENERELLUPDATE$")) {
        response.set_content(offer_.program, "application/octet-stream");
      } else if (is("$GENERELLSIGNATUR$") && offer_.signature) {
        response.set_content(*offer_.signature, "application/octet-stream");
      } else {
        response.status = 404;
      }
    });
    server_.Start();

    WriteFile(dir / "authorities.pem", authority_.CertificatePem());
    WriteFile(dir / "maker.pub", maker.PublicKeyPem());
    OpenProcessRegistry(dir / "vardbro.reg");
    WriteSetting("\\Port", "TcpIPPort", std::to_string(port));
    WriteSetting("\\Update", "DefaultHost", server_.Url("").substr(std::string("https://").size()));
    WriteSetting("\\Update", "User", "vardbro");
    WriteSetting("\\Update", "Password", "hemligt");
    WriteSetting("\\Update", "AuthorityFile", (dir / "authorities.pem").string());
    WriteSetting("\\Update", "SigningKeyFile", (dir / "maker.pub").string());
  }
  ~UpdateInstallation() {
    // No program of this test outlives it (the one the hand-over starts is
    // not our child).
    for (const pid_t pid : ProcessesOf(program)) kill(pid, SIGKILL);
  }

  void SetOffer(Offer offer) {
    std::lock_guard lock(mutex_);
    offer_ = std::move(offer);
  }

  std::unique_ptr<testing::Program> Start() const {
    return std::make_unique<testing::Program>(
        program, std::vector<std::string>{"--registry", (dir / "vardbro.reg").string()},
        std::map<std::string, std::string>{
            {"TMPDIR", (dir / "tmp").string()}, {"VARDBRO_REGISTRY", ""}, {"VARDBRO_TICK_MILLISECONDS", "300"}},
        dir / "out");
  }

  // Today's log of `prefix`; empty until written.
  std::string Log(const std::string& prefix) const {
    const fs::path file =
        dir / "tmp" / "NV_Vardbro_LoggDir" / (prefix + FormatCompactDate(Clock::System().LocalNow()) + ".log");
    return fs::exists(file) ? ReadFile(file) : "";
  }

  // How many times the version file and the program were asked for.
  std::pair<size_t, size_t> Downloads() const {
    std::lock_guard lock(mutex_);
    size_t versionFiles = 0, programs = 0;
    for (const std::string& path : asked_) {
      versionFiles += path.find("$GENERELLVERSION$") != std::string::npos;
      programs += path.find("$GENERELLUPDATE$") != std::string::npos;
    }
    return {versionFiles, programs};
  }

  std::vector<std::string> ProgramFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(programDir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const testing::TempDir dir;
  const fs::path programDir = dir / "program";
  const fs::path program = programDir / "vardbro";
  const std::string original = ReadFile(VARDBRO_EXECUTABLE);
  const std::string currentVersion = ProductVersionOfFile(VARDBRO_EXECUTABLE).value();
  const int port = testing::FreeTcpPort();
  const testing::TestSigningKey maker;

 private:
  const testing::TestCertificateAuthority authority_{"Update CA"};
  testing::TlsTestServer server_{[this] {
    const testing::TestCertificate certificate =
        authority_.Issue({.commonName = "update server", .serialDer = "\x01", .server = true});
    return testing::TlsServerIdentity{certificate.certificatePem, certificate.privateKeyPem, ""};
  }()};
  mutable std::mutex mutex_;
  Offer offer_;
  std::vector<std::string> asked_;
};

TEST(SelfUpdateProgramTest, TheProgramUpdatesItselfAndTheNewVersionServesInItsPlace) {
  UpdateInstallation installation;
  const std::string nextVersion = Nines(installation.currentVersion);
  const std::string next = WithStamp(installation.original, installation.currentVersion, nextVersion);
  installation.SetOffer({std::to_string(VersionNumberOf(nextVersion)), next, installation.maker.Sign(next)});

  const auto old = installation.Start();
  // The hand-over ends the old program with exit code 1 once the new one runs.
  EXPECT_EQ(old->WaitForExit(120s), 1) << old->Stderr();
  EXPECT_TRUE(WaitUntil([&] { return Reply(installation.port, "Get_Version") == "OK:" + nextVersion; }, 60s));
  const std::vector<pid_t> successors = ProcessesOf(installation.program);
  ASSERT_EQ(successors.size(), 1u);

  EXPECT_TRUE(ReadFile(installation.program) == next);
  EXPECT_TRUE(ReadFile(installation.programDir / "Old_vardbro") == installation.original);
  EXPECT_EQ(fs::status(installation.program).permissions(), fs::perms(0755));
  const std::string log = installation.Log("UpdateService_");
  EXPECT_NE(log.find("New version available. Restarting application."), std::string::npos) << log;

  // The new program asks too, at its first tick, finds itself the newest and
  // stays; it stops as always.
  EXPECT_TRUE(WaitUntil([&] { return installation.Downloads().first == 2; }, 30s));
  EXPECT_EQ(installation.Downloads().second, 1u);
  kill(successors.front(), SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(installation.program).empty(); }, 30s));
}

// The maker's program stamped with the version that Nines makes: newer.
std::pair<std::string, std::string> NewerOffer(const UpdateInstallation& installation) {
  const std::string version = Nines(installation.currentVersion);
  return {std::to_string(VersionNumberOf(version)),
          WithStamp(installation.original, installation.currentVersion, version)};
}

struct RefusedUpdateCase {
  const char* name;
  std::function<void(UpdateInstallation&)> arrange;
  const char* log;     // the log that gives the reason
  std::string reason;  // a part of it
};

class SelfUpdateRefusalTest : public ::testing::TestWithParam<RefusedUpdateCase> {};

// A forged, an unsigned and an older program, and any program where no key
// is set or the package manager owns the installation: the program keeps
// running its own version, says why in its log, and leaves nothing behind.
TEST_P(SelfUpdateRefusalTest, TheRunningVersionStaysAndTheReasonIsLogged) {
  const RefusedUpdateCase& c = GetParam();
  UpdateInstallation installation;
  c.arrange(installation);
  const std::vector<std::string> folder = installation.ProgramFolder();
  const auto running = installation.Start();
  // The program file is large (a debug build with sanitizers); its download
  // and checks take a while on a busy machine.
  EXPECT_TRUE(WaitUntil([&] { return installation.Log(c.log).find(c.reason) != std::string::npos; }, 240s))
      << installation.Log(c.log) << running->Stderr();
  EXPECT_EQ(Reply(installation.port, "Get_Version"), "OK:" + installation.currentVersion);
  EXPECT_TRUE(ReadFile(installation.program) == installation.original);
  std::vector<std::string> expected = folder;
  expected.push_back("vardbro_version.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(installation.ProgramFolder(), expected);
  EXPECT_EQ(installation.Log("UpdateService_").find("Restarting"), std::string::npos);
  running->Signal(SIGTERM);
  EXPECT_TRUE(running->WaitForExit(30s).has_value()) << running->Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Offers, SelfUpdateRefusalTest,
    ::testing::Values(
        RefusedUpdateCase{"Forged",
                          [](UpdateInstallation& installation) {
                            const auto [number, program] = NewerOffer(installation);
                            installation.SetOffer({number, program, testing::TestSigningKey().Sign(program)});
                          },
                          "GeneralError_", "the download's signature does not verify with "},
        RefusedUpdateCase{"Unsigned",
                          [](UpdateInstallation& installation) {
                            const auto [number, program] = NewerOffer(installation);
                            installation.SetOffer({number, program, std::nullopt});
                          },
                          "GeneralError_", "the server offers no signature of the download"},
        RefusedUpdateCase{"NoKeySet",
                          [](UpdateInstallation& installation) {
                            const auto [number, program] = NewerOffer(installation);
                            installation.SetOffer({number, program, installation.maker.Sign(program)});
                            WriteSetting("\\Update", "SigningKeyFile", "");
                          },
                          "UpdateService_",
                          "but no signing key is set (\\Update SigningKeyFile), so nothing is installed"},
        RefusedUpdateCase{"Older",
                          [](UpdateInstallation& installation) {
                            // The maker's own older program, offered under the number that
                            // dropping the dots makes of it (4.26.0 gives 4260, 5.0.0 only 500).
                            const std::string current = installation.currentVersion;
                            const std::string older = std::to_string(std::stoi(current) - 1) + ".26.0";
                            ASSERT_GT(VersionNumberOf(older), VersionNumberOf(current));
                            const std::string program = WithStamp(installation.original, current, older);
                            installation.SetOffer(
                                {std::to_string(VersionNumberOf(older)), program, installation.maker.Sign(program)});
                          },
                          "GeneralError_", ", not newer than the installed "},
        RefusedUpdateCase{"PackageManaged",
                          [](UpdateInstallation& installation) {
                            const auto [number, program] = NewerOffer(installation);
                            installation.SetOffer({number, program, installation.maker.Sign(program)});
                            WriteFile(installation.programDir / "package-managed",
                                      "installed by the Debian package vardbro\n");
                          },
                          "UpdateService_", "but updates of this installation arrive as Debian packages"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vardbro
