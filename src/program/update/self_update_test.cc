/*
 * Runs the self-update check end to end against a local HTTPS update server that serves a version
 * file, a program and its signature, and notes each request. The fixture puts a fake installed
 * program in a program directory and writes the update settings: host, credentials, authority file
 * and signing key. It then builds SelfUpdate on the test module's reporting and clock. Each test
 * sets the server's offer and calls UpdateProgram2. It then checks the files left in the program
 * directory, the requests the server saw, the texts in the module's logs and the update-check
 * counters in the metrics.
 */
#include "program/update/self_update.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/registry/settings.h"
#include "program/service/program_version.h"
#include "program/update/client_tag.h"
#include "program/update/downloaded_program.h"
#include "support/test_certificates.h"
#include "support/test_module.h"
#include "support/test_signing_key.h"
#include "support/tls_test_server.h"
#include "util/base64.h"

namespace vardbro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFile;
using testing::WriteFile;

// The fixture writes these credentials into \Update, and the server's Authorization check expects
// the same pair; a test that changes the password setting gets 401 answers.
constexpr const char* kUser = "vardbro-klient";
constexpr const char* kPassword = "hemligtx";

// A file the update check takes for a program of this machine: the running
// program's ELF header, then a version stamp.
std::string FakeProgram(const std::string& version) {
  // Reading the header of the test binary itself gives the fake the ELF class and machine of the
  // process that runs the check. For example, FakeProgram("5.0.1") is 64 header bytes, 100 'x',
  // the marker, "5.0.1", a NUL that ends the stamp, then filler.
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::string header(sizeof(Elf64_Ehdr), '\0');
  self.read(header.data(), static_cast<std::streamsize>(header.size()));
  return header + std::string(100, 'x') + std::string(kProductVersionMarker) + version + std::string(1, '\0') +
         "rest of the program";
}

// The search resumes one byte after each hit, so overlapping hits count: Occurrences("aaa", "aa")
// is 2. The tests use it to count how often a refusal or notice was logged.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Builds the version file the way the server sends it, with CRLF line ends and the program's
// SHA-256 in hex. Passing bytes other than the served program gives a digest the download cannot
// match.
std::string VersionFile(int number, const std::string& program) {
  return "[Programversion]\r\nversionsnummer=" + std::to_string(number) + "\r\nsha256=" + Sha256Hex(program) + "\r\n";
}

// The maker's update server: "/connect" for anyone, the version file, the
// program and its signature for the right credentials. Requests are noted
// as they came on the wire.
class UpdateServer {
 public:
  // Every field has a default, so an offer that sets only versionFile serves an empty program with
  // status 200; the EmptyProgram case relies on that.
  struct Offer {
    std::string versionFile{};
    int versionStatus = 200;
    std::string program{};
    int programStatus = 200;
    // The signature offered; by default the maker's signature of the program.
    std::optional<std::string> signature{};
    bool withoutSignature = false;
    // A body that ends this many bytes before the length it announced.
    size_t cutShortBy = 0;
    // A program sent a byte at a time with this pause between the bytes.
    std::chrono::milliseconds trickle{0};
  };

  UpdateServer(const testing::TestCertificateAuthority& authority, const testing::TestSigningKey& maker,
               const std::string& names = "DNS:localhost,IP:127.0.0.1")
      : maker_(maker), server_(Identity(authority, names)) {
    server_.Http().Get(
        ".*", [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
    server_.Start();
  }

  // Answer reads the offer on the server's threads, so the offer is replaced under the same mutex.
  void SetOffer(Offer offer) {
    std::lock_guard lock(mutex_);
    offer_ = std::move(offer);
  }
  // Returns a copy, so tests can compare whole request lists without holding the lock.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::string Host() const { return server_.Url("").substr(std::string("https://").size()); }

 private:
  static testing::TlsServerIdentity Identity(const testing::TestCertificateAuthority& authority,
                                             const std::string& names) {
    const testing::TestCertificate certificate =
        authority.Issue({.commonName = "update server", .serialDer = "\x01", .server = true, .serverNames = names});
    return {certificate.certificatePem, certificate.privateKeyPem, ""};
  }

  // Paths are told apart by the marker inside them, so the client tag in a path is not checked
  // here. "/connect" answers even without credentials, with 401. Every other path needs the Basic
  // credentials first. A signature request with withoutSignature set falls through to 404. The
  // default signature is made from the program at request time, so it always matches the current
  // offer. Because the lock is held while Serve runs, any content provider must capture copies
  // rather than read offer_ later.
  void Answer(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request.target);
    const bool authorised =
        request.get_header_value("Authorization") == "Basic " + Base64Encode(std::string(kUser) + ":" + kPassword);
    if (request.path == "/connect") {
      response.status = authorised ? 200 : 401;
      response.set_content("<html>Authentication is required!</html>", "text/html");
    } else if (!authorised) {
      response.status = 401;
      response.set_content("Authentication is required!", "text/html");
    } else if (request.path.find("$GENERELLVERSION$") != std::string::npos) {
      Serve(response, offer_.versionStatus, offer_.versionFile);
    } else if (request.path.find("$GENERELLUPDATE$") != std::string::npos) {
      Serve(response, offer_.programStatus, offer_.program);
    } else if (request.path.find("$GENERELLSIGNATUR$") != std::string::npos && !offer_.withoutSignature) {
      Serve(response, 200, offer_.signature.value_or(maker_.Sign(offer_.program)));
    } else {
      Serve(response, 404, "<html>Not found</html>");
    }
  }

  // The trickle applies to the program body whatever its status: each call of the provider writes
  // a single byte after the pause.
  void Serve(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    if (offer_.trickle > 0ms && body == offer_.program) {
      response.set_content_provider(body.size(), "application/octet-stream",
                                    [body, pause = offer_.trickle](size_t offset, size_t, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(pause);
                                      return sink.write(body.data() + offset, 1);
                                    });
      return;
    }
    // Only a successful program body is cut short; the version file, the signature and error pages
    // are sent whole.
    if (offer_.cutShortBy == 0 || status != 200 || body != offer_.program) {
      response.set_content(body, "application/octet-stream");
      return;
    }
    // The announced length stays the full size while only the shortened bytes are sent. The first
    // call writes them all, and the next returns false, which ends the connection. The client
    // therefore sees the transfer close with cutShortBy bytes missing.
    const std::string sent = body.substr(0, body.size() - offer_.cutShortBy);
    response.set_content_provider(body.size(), "application/octet-stream",
                                  [sent](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset >= sent.size()) return false;
                                    sink.write(sent.data() + offset, sent.size() - offset);
                                    return true;
                                  });
  }

  // A reference to the fixture's key: the fixture declares maker_ before server_, so the key is
  // built first and outlives the server.
  const testing::TestSigningKey& maker_;
  testing::TlsTestServer server_;
  mutable std::mutex mutex_;
  Offer offer_;
  std::vector<std::string> requests_;
};

// The members depend on their declaration order: module_ comes before everything, because appDir_
// and the settings sit in its directory. authority_ and maker_ come before server_, which is built
// from them.
class SelfUpdateTest : public ::testing::Test {
 protected:
  // The program gets mode 0751 so that the install test can check the mode carries over to the new
  // program.
  SelfUpdateTest() {
    module_.Create();
    WriteFile(module_.Dir() / "authorities.pem", authority_.CertificatePem());
    fs::create_directories(appDir_);
    WriteFile(appDir_ / "vardbro", current_);
    fs::permissions(appDir_ / "vardbro", fs::perms(0751));
    WriteSetting("\\Update", "DefaultHost", server_.Host());
    WriteSetting("\\Update", "User", kUser);
    WriteSetting("\\Update", "Password", kPassword);
    WriteSetting("\\Update", "AuthorityFile", (module_.Dir() / "authorities.pem").string());
    WriteFile(module_.Dir() / "maker.pub", maker_.PublicKeyPem());
    WriteSetting("\\Update", "SigningKeyFile", (module_.Dir() / "maker.pub").string());
    // Built last, once every setting it reads during a check has been written. The program
    // directory is given with a trailing slash.
    update_.emplace(module_.Module().Reporting(), module_.Clock(),
                    SelfUpdate::Program{appDir_.string() + "/", "vardbro"});
  }

  // The client tag goes through WirePath and sits between '$' signs. The VersionFileMissing report
  // shows it percent-encoded.
  std::string VersionPath() const { return "/$vardbro$GENERELLVERSION$" + WirePath(ClientTag()) + "$"; }
  std::string ProgramPath() const { return "/$vardbro$GENERELLUPDATE$" + WirePath(ClientTag()) + "$"; }
  std::string SignaturePath() const { return "/$vardbro$GENERELLSIGNATUR$" + WirePath(ClientTag()) + "$"; }
  // Counts only requests exactly equal to the program path, so version and signature requests are
  // not counted.
  size_t ProgramDownloads() const {
    const auto requests = server_.Requests();
    return static_cast<size_t>(std::count(requests.begin(), requests.end(), ProgramPath()));
  }
  std::string Reports(const std::string& prefix) const { return module_.Log(prefix); }
  // Checks counted with that outcome; every check when none is given.
  uint64_t Checks(const std::string& outcome = "") {
    const CounterFamily& checks = module_.Module().Reporting().Metrics().UpdateChecks();
    if (!outcome.empty()) return checks.Value({outcome});
    uint64_t all = 0;
    for (const char* word : {"current", "installed", "stood_down", "refused", "error"}) all += checks.Value({word});
    return all;
  }
  // Yields a default record when no check has been recorded, so its outcome and detail are then
  // the defaults.
  UpdateCheckRecord LastCheck() {
    return module_.Module().Reporting().Metrics().LastUpdateCheck().value_or(UpdateCheckRecord{});
  }
  std::string AllReports() const { return Reports("GeneralError_") + Reports("UpdateService_"); }

  // The old program is where it was, and no download is left beside it.
  void ExpectOldProgramUntouched() const {
    EXPECT_EQ(ReadFile(appDir_ / "vardbro"), current_);
    EXPECT_FALSE(fs::exists(appDir_ / "New_vardbro"));
    EXPECT_FALSE(fs::exists(appDir_ / "New_vardbro.sig"));
    EXPECT_FALSE(fs::exists(appDir_ / "Old_vardbro"));
  }

  testing::TestModule module_;
  testing::TestCertificateAuthority authority_{"Update test CA"};
  testing::TestSigningKey maker_;
  UpdateServer server_{authority_, maker_};
  const fs::path appDir_ = module_.Dir() / "program";
  const std::string current_ = FakeProgram("5.0.0");
  const std::string next_ = FakeProgram("5.0.1");
  std::optional<SelfUpdate> update_;
};

// This test walks the whole path: connect, version file, program, signature, then the swap. The
// old program is kept as Old_vardbro, the version file is saved beside the program, and the
// answering host goes into HTTPSERVER.
TEST_F(SelfUpdateTest, ANewerProgramIsDownloadedCheckedAndPutInPlace) {
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_});
  EXPECT_TRUE(update_->UpdateProgram2(false));

  EXPECT_EQ(ReadFile(appDir_ / "vardbro"), next_);
  EXPECT_EQ(ReadFile(appDir_ / "Old_vardbro"), current_);
  EXPECT_EQ(fs::status(appDir_ / "vardbro").permissions(), fs::perms(0751));
  EXPECT_FALSE(fs::exists(appDir_ / "New_vardbro"));
  EXPECT_EQ(ReadFile(appDir_ / "vardbro_version.txt"), VersionFile(501, next_));
  EXPECT_EQ(ReadSetting("", "HTTPSERVER"), server_.Host());
  EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/connect", VersionPath(), ProgramPath(), SignaturePath()}));
  EXPECT_EQ(AllReports(), "");
  EXPECT_EQ(Checks("installed"), 1u);
  EXPECT_EQ(LastCheck().detail, "version 501 offered; in place, it runs after the restart");

  // The host stays known for the process; the program in place is now the
  // newest, so a forced check asks for the version file alone.
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_EQ(server_.Requests(),
            (std::vector<std::string>{"/connect", VersionPath(), ProgramPath(), SignaturePath(), VersionPath()}));
  EXPECT_EQ(ReadFile(appDir_ / "Old_vardbro"), current_);
  EXPECT_EQ(Checks("current"), 1u);
  EXPECT_EQ(LastCheck().outcome, "current");
  EXPECT_EQ(LastCheck().detail, "version 501 offered; the installed 5.0.1 is current");
}

// The offer is built per case from the fixture's next program and key, which exist only once a
// test runs. The name becomes the test's suffix.
struct RefusedOfferCase {
  const char* name;
  const char* outcome;  // what the check is counted as
  std::function<UpdateServer::Offer(const std::string& next, const testing::TestSigningKey& maker)> offer;
  const char* prefix;      // the log the report goes to; null: no report
  std::string reportText;  // a part of it
};

class SelfUpdateRefusedOfferTest : public SelfUpdateTest, public ::testing::WithParamInterface<RefusedOfferCase> {};

// Whatever the server sends, only a whole, checked, newer program of this
// machine replaces the running one.
TEST_P(SelfUpdateRefusedOfferTest, TheOldProgramStaysAndTheReasonIsReported) {
  // Forced, so the due time plays no part, and exactly one check is counted, under the case's
  // outcome.
  const RefusedOfferCase& c = GetParam();
  server_.SetOffer(c.offer(next_, maker_));
  EXPECT_FALSE(update_->UpdateProgram2(true));
  ExpectOldProgramUntouched();
  EXPECT_EQ(Checks(c.outcome), 1u);
  EXPECT_EQ(Checks(), 1u);
  EXPECT_EQ(LastCheck().outcome, c.outcome);
  if (c.prefix == nullptr) {
    EXPECT_EQ(AllReports(), "");
  } else {
    EXPECT_NE(Reports(c.prefix).find(c.reportText), std::string::npos) << Reports(c.prefix);
  }
}

// Writes the machine field in this process's byte order, which is the order the header copied from
// the running binary already uses. memcpy avoids an unaligned store.
std::string WithMachine(std::string program, uint16_t machine) {
  std::memcpy(program.data() + offsetof(Elf64_Ehdr, e_machine), &machine, sizeof machine);
  return program;
}

using Offer = UpdateServer::Offer;
// The first three cases are decided by the version file alone. The next three fail in transfer and
// report to UpdateService_. The rest are refused after a complete download and report to
// GeneralError_. SameVersion offers 500, which is the installed 5.0.0 with its dots dropped.
INSTANTIATE_TEST_SUITE_P(
    Offers, SelfUpdateRefusedOfferTest,
    ::testing::Values(
        RefusedOfferCase{
            "SameVersion", "current",
            [](auto&, auto&) { return Offer{.versionFile = "[Programversion]\r\nversionsnummer=500\r\n"}; }, nullptr,
            ""},
        RefusedOfferCase{"NoVersionKey", "current",
                         [](auto&, auto&) { return Offer{.versionFile = "[Programversion]\r\n"}; }, nullptr, ""},
        RefusedOfferCase{"VersionZero", "error",
                         [](auto&, auto&) { return Offer{.versionFile = "[Programversion]\r\nversionsnummer=0\r\n"}; },
                         "GeneralError_", "Error in DownloadNewWay: No new version available on DownloadServer!\r\n"},
        RefusedOfferCase{"VersionFileMissing", "error", [](auto&, auto&) { return Offer{.versionStatus = 404}; },
                         "UpdateService_",
                         "Det gick inte att hämta data från Norvida: the server answered status 404 for "
                         "/$vardbro$GENERELLVERSION$Vardbro p%c3%a5 "},
        RefusedOfferCase{
            "ProgramErrorPage", "error",
            [](auto& next, auto&) {
              // Status 500 with a body: an error page is not taken for the program even though
              // bytes arrive.
              return Offer{.versionFile = VersionFile(501, next), .program = "<html>Oops</html>", .programStatus = 500};
            },
            "UpdateService_", "Det gick inte att hämta data från Norvida: the server answered status 500"},
        RefusedOfferCase{"ProgramCutShort", "error",
                         [](auto& next, auto&) {
                           // The transfer stops 20 bytes short of the announced length, and the
                           // report names those 20 bytes.
                           return Offer{.versionFile = VersionFile(501, next), .program = next, .cutShortBy = 20};
                         },
                         "UpdateService_", "Det gick inte att hämta data från Norvida: transfer closed with 20 bytes"},
        RefusedOfferCase{
            "EmptyProgram", "refused",
            [](auto&, auto&) { return Offer{.versionFile = "[Programversion]\r\nversionsnummer=501\r\n"}; },
            "GeneralError_", "Det gick inte att uppdatera Vardbro till version 501: the download is empty\r\n"},
        RefusedOfferCase{"NotAProgram", "refused",
                         [](auto&, auto&) {
                           // The body is no ELF file at all, while the version number is newer.
                           return Offer{.versionFile = "[Programversion]\r\nversionsnummer=501\r\n",
                                        .program = "<html>Welcome</html>"};
                         },
                         "GeneralError_", "501: the download is no executable program for this machine\r\n"},
        RefusedOfferCase{"ProgramOfAnotherMachine", "refused",
                         [](auto& next, auto&) {
                           // The digest and signature both match the AArch64 bytes, so only the
                           // machine check can refuse this program.
                           const std::string arm = WithMachine(next, EM_AARCH64);
                           return Offer{.versionFile = VersionFile(501, arm), .program = arm};
                         },
                         "GeneralError_", "501: the download is no executable program for this machine\r\n"},
        RefusedOfferCase{
            "DigestDiffers", "refused",
            [](auto& next, auto&) { return Offer{.versionFile = VersionFile(501, "other"), .program = next}; },
            "GeneralError_", "501: the download's SHA-256 differs from the one the version file gives\r\n"},
        RefusedOfferCase{"NoStamp", "refused",
                         [](auto& next, auto&) {
                           // Only the ELF header is sent: the machine and digest pass, but there
                           // is no stamp to read.
                           const std::string bare = next.substr(0, sizeof(Elf64_Ehdr));
                           return Offer{.versionFile = VersionFile(501, bare), .program = bare};
                         },
                         "GeneralError_", "501: the download carries no Vardbro version stamp\r\n"},
        RefusedOfferCase{"NotNewerThanItSays", "refused",
                         [](auto&, auto&) {
                           // The number 501 claims a newer program, but the stamp inside is the
                           // installed 5.0.0; the stamp decides.
                           const std::string same = FakeProgram("5.0.0");
                           return Offer{.versionFile = VersionFile(501, same), .program = same};
                         },
                         "GeneralError_", "501: the download is version 5.0.0, not newer than the installed 5.0.0\r\n"},
        // An older program the maker once signed, offered under the number
        // that dropping the dots makes of it: 4260 > 500.
        RefusedOfferCase{"OlderButSigned", "refused",
                         [](auto&, auto&) {
                           // Compared part by part, the stamp's first part 4 is below the
                           // installed 5, so the larger number does not help.
                           const std::string older = FakeProgram("4.26.0");
                           return Offer{.versionFile = VersionFile(4260, older), .program = older};
                         },
                         "GeneralError_",
                         "4260: the download is version 4.26.0, not newer than the installed 5.0.0\r\n"},
        RefusedOfferCase{"StampNotAllNumbers", "refused",
                         [](auto&, auto&) {
                           // The last part "1beta" is not a number, so the stamps cannot be
                           // compared and the offer is refused.
                           const std::string beta = FakeProgram("5.0.1beta");
                           return Offer{.versionFile = VersionFile(501, beta), .program = beta};
                         },
                         "GeneralError_",
                         "501: the download's version 5.0.1beta cannot be compared with the installed 5.0.0"},
        RefusedOfferCase{"SignedByAnotherKey", "refused",
                         [](auto& next, auto&) {
                           // A fresh key signs the right bytes, yet the signature does not verify
                           // with the configured public key.
                           return Offer{.versionFile = VersionFile(501, next),
                                        .program = next,
                                        .signature = testing::TestSigningKey().Sign(next)};
                         },
                         "GeneralError_", "501: the download's signature does not verify with "},
        RefusedOfferCase{"MakersSignatureOfAnotherProgram", "refused",
                         [](auto& next, auto& maker) {
                           // The maker's genuine signature, but of the 5.0.2 bytes: verification
                           // is tied to the exact download.
                           return Offer{.versionFile = VersionFile(501, next),
                                        .program = next,
                                        .signature = maker.Sign(FakeProgram("5.0.2"))};
                         },
                         "GeneralError_", "501: the download's signature does not verify with "},
        RefusedOfferCase{"SignatureTooLongToBeOne", "refused",
                         [](auto& next, auto&) {
                           // A signature file of 100 KiB is reported as no signature offered, not
                           // as a signature that fails to verify.
                           return Offer{.versionFile = VersionFile(501, next),
                                        .program = next,
                                        .signature = std::string(100 * 1024, 'x')};
                         },
                         "GeneralError_", "501: the server offers no signature of the download\r\n"},
        RefusedOfferCase{"Unsigned", "refused",
                         [](auto& next, auto&) {
                           // The signature request falls through to the server's 404.
                           return Offer{
                               .versionFile = VersionFile(501, next), .program = next, .withoutSignature = true};
                         },
                         "GeneralError_", "501: the server offers no signature of the download\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// Hosts that do not answer are passed over; the one that did is remembered.
TEST_F(SelfUpdateTest, TheHostsAreTriedInTheirOrderAndTheOneThatAnsweredIsRemembered) {
  // The remembered host and the second host are loopback ports where nothing is expected to
  // listen. Only the default host answers, and it replaces the remembered one.
  WriteSetting("", "HTTPSERVER", "127.0.0.1:1");
  WriteSetting("\\Update", "SecondHost", "127.0.0.1:2");
  server_.SetOffer({.versionFile = "[Programversion]\r\nversionsnummer=500\r\n"});
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_EQ(ReadSetting("", "HTTPSERVER"), server_.Host());
  EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/connect", VersionPath()}));
  EXPECT_EQ(AllReports(), "");  // a host that is away is not worth a report
}

// The update server must prove its name with a certificate the installation
// trusts; a server that cannot is not asked anything.
TEST_F(SelfUpdateTest, AServerThatCannotProveItsNameIsNeverAsked) {
  // One server has a certificate from the trusted authority for another name; the other has the
  // right name from an authority the installation does not trust.
  testing::TestCertificateAuthority stranger("Stranger CA");
  UpdateServer otherName(authority_, maker_, "DNS:update.other.example");
  UpdateServer untrusted(stranger, maker_);
  for (const UpdateServer* server : {&otherName, &untrusted}) {
    // Each round clears HTTPSERVER and uses a fresh SelfUpdate, so neither a host remembered
    // earlier nor a connection state carries over between the two servers.
    WriteSetting("", "HTTPSERVER", "");
    WriteSetting("\\Update", "DefaultHost", server->Host());
    SelfUpdate update(module_.Module().Reporting(), module_.Clock(), {appDir_.string() + "/", "vardbro"});
    EXPECT_FALSE(update.UpdateProgram2(true));
    EXPECT_TRUE(server->Requests().empty());
  }
  // A host that failed the TLS check is never remembered.
  EXPECT_EQ(ReadSetting("", "HTTPSERVER"), "");
  const std::string reports = Reports("GeneralError_");
  EXPECT_NE(reports.find("Det gick inte att ansluta till Internet:SSL: no alternative certificate subject name"),
            std::string::npos)
      << reports;
  EXPECT_NE(reports.find("Det gick inte att ansluta till Internet:SSL certificate problem"), std::string::npos)
      << reports;
  ExpectOldProgramUntouched();
}

TEST_F(SelfUpdateTest, WrongCredentialsGetNoVersionFile) {
  // "/connect" also answers 401, but the failure is reported for the version file request in
  // UpdateService_.
  WriteSetting("\\Update", "Password", "fel");
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_});
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_NE(Reports("UpdateService_").find("the server answered status 401"), std::string::npos);
  ExpectOldProgramUntouched();
}

TEST_F(SelfUpdateTest, WithoutAnUpdateHostTheCheckIsSkippedAndSaysSoOnce) {
  // With no default host and no remembered one, the report is written only once per SelfUpdate,
  // yet both checks are counted as errors.
  WriteSetting("\\Update", "DefaultHost", "");
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_EQ(Reports("UpdateService_"),
            "10:00:00 Update check skipped: no update host is set (\\Update DefaultHost)\r\n");
  // Each is a check that failed, for the metrics.
  EXPECT_EQ(Checks("error"), 2u);
  EXPECT_EQ(LastCheck().detail, "no update host is set (\\Update DefaultHost)");
}

// The first check at once, then about once an hour at the minute of the last
// check, and again on a new day; a forced check whenever asked.
TEST_F(SelfUpdateTest, TheCheckIsDueHourlyAtTheMinuteOfTheLastAndOnANewDay) {
  // Every check that runs finds 500, which is current, so the count of version requests equals the
  // count of "current" checks.
  server_.SetOffer({.versionFile = "[Programversion]\r\nversionsnummer=500\r\n"});
  struct Step {
    LocalDateTime at;
    bool forced;
    bool asks;
  };
  // Trace: 10:20 is the first check. 10:50 and 11:10 fall within the hour, so nothing is asked.
  // 11:20 is an hour on. The forced check at 11:21 moves the next due time to 12:21, so 11:50 is
  // skipped. 23:59 is past it. 00:05 is a new day. 00:06 is not due.
  const std::vector<Step> steps = {
      {{2026, 12, 12, 10, 20, 0}, false, true},  {{2026, 12, 12, 10, 50, 0}, false, false},
      {{2026, 12, 12, 11, 10, 0}, false, false}, {{2026, 12, 12, 11, 20, 0}, false, true},
      {{2026, 12, 12, 11, 21, 0}, true, true},   {{2026, 12, 12, 11, 50, 0}, false, false},
      {{2026, 12, 12, 23, 59, 0}, false, true},  {{2026, 12, 13, 0, 5, 0}, false, true},
      {{2026, 12, 13, 0, 6, 0}, false, false},
  };
  // A running total, so each step also proves that exactly one version request was sent per due
  // check.
  size_t asked = 0;
  for (const Step& step : steps) {
    module_.Clock().Set(step.at);
    update_->UpdateProgram2(step.forced);
    size_t versionRequests = 0;
    for (const std::string& request : server_.Requests()) versionRequests += request == VersionPath();
    asked += step.asks;
    EXPECT_EQ(versionRequests, asked) << step.at.hour << ":" << step.at.minute;
    // A check not due is not counted.
    EXPECT_EQ(Checks("current"), asked);
    EXPECT_EQ(Checks(), asked);
  }
}

// An old program that cannot be removed (here a directory with something in
// it) is renamed to the first free fallback name.
TEST_F(SelfUpdateTest, AnOldProgramThatCannotBeRemovedIsRenamedToTheFirstFreeName) {
  // A non-empty directory named Old_vardbro cannot be removed, and Old1_vardbro is taken. The
  // directory therefore moves to Old2_vardbro, and the running program becomes Old_vardbro.
  fs::create_directories(appDir_ / "Old_vardbro" / "held");
  WriteFile(appDir_ / "Old1_vardbro", "an even older program");
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_});
  EXPECT_TRUE(update_->UpdateProgram2(true));
  EXPECT_EQ(ReadFile(appDir_ / "vardbro"), next_);
  EXPECT_EQ(ReadFile(appDir_ / "Old_vardbro"), current_);
  EXPECT_TRUE(fs::is_directory(appDir_ / "Old2_vardbro" / "held"));
  EXPECT_EQ(Reports("GeneralError_"),
            "10:00:00 Det gick inte att radera " + appDir_.string() +
                "/Old_vardbro: Directory not empty! Döper om den istället till Old2_vardbro\r\n");
}

// The dots-dropped number cannot tell which version is newer; the stamp
// inside the signed program can.
TEST_F(SelfUpdateTest, ANewerVersionWhoseNumberLooksSmallerIsInstalled) {
  // The installed stamp 4.26.0 drops its dots to 4260, above the offered 510. The stamps compared
  // part by part still rank 5.1.0 higher, so the program is installed.
  WriteFile(appDir_ / "vardbro", FakeProgram("4.26.0"));
  const std::string newer = FakeProgram("5.1.0");
  server_.SetOffer({.versionFile = VersionFile(510, newer), .program = newer});
  EXPECT_TRUE(update_->UpdateProgram2(true));
  EXPECT_EQ(ReadFile(appDir_ / "vardbro"), newer);
  EXPECT_EQ(AllReports(), "");
}

// A signed program that proves not newer is fetched once per process: the
// hourly check does not download it again, a forced one says why again.
TEST_F(SelfUpdateTest, AnOfferFoundNotNewerIsNotDownloadedAgain) {
  // The check at 10:00 downloads and refuses the program; the one at 11:00 is due but neither
  // fetches it again nor repeats the report. The forced check repeats the report without a
  // download. All three are counted as refused.
  const std::string older = FakeProgram("4.26.0");
  server_.SetOffer({.versionFile = VersionFile(4260, older), .program = older});
  module_.Clock().Set({2026, 12, 12, 10, 0, 0});
  EXPECT_FALSE(update_->UpdateProgram2(false));
  module_.Clock().Set({2026, 12, 12, 11, 0, 0});
  EXPECT_FALSE(update_->UpdateProgram2(false));
  const std::string refusal = "4260: the download is version 4.26.0, not newer than the installed 5.0.0\r\n";
  const auto refusals = [&] { return Occurrences(Reports("GeneralError_"), refusal); };
  EXPECT_EQ(ProgramDownloads(), 1u);
  EXPECT_EQ(refusals(), 1u);
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_EQ(ProgramDownloads(), 1u);
  EXPECT_EQ(refusals(), 2u);
  ExpectOldProgramUntouched();
  EXPECT_EQ(Checks("refused"), 3u);
  EXPECT_EQ(LastCheck().detail,
            "version 4260 offered; refused before: the download is version 4.26.0, not newer than the installed 5.0.0");
}

// Without the maker's key, or where the Debian package owns the program,
// the check says what is offered and downloads no program: once an hour
// would be noise, so once per offered version, and again when asked.
TEST_F(SelfUpdateTest, WithoutAKeyOrUnderThePackageManagerAnOfferIsOnlyReported) {
  // Both cases share one fixture: the second restores the key setting and adds the marker file
  // beside the program. Each builds a new SelfUpdate, so its once-per-offer memory starts empty.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string found;  // what the last check is remembered to have found
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"no key", [] { WriteSetting("\\Update", "SigningKeyFile", ""); },
       "version 502 offered; no signing key is set (\\Update SigningKeyFile)",
       "The update server offers version 501, but no signing key is set (\\Update SigningKeyFile), so nothing is "
       "installed\r\n"},
      {"package-managed",
       [&] {
         WriteSetting("\\Update", "SigningKeyFile", (module_.Dir() / "maker.pub").string());
         WriteFile(appDir_ / "package-managed", "installed by the Debian package vardbro\n");
       },
       "version 502 offered; this installation is package-managed",
       "The update server offers version 501, but updates of this installation arrive as Debian packages (" +
           (appDir_ / "package-managed").string() + "), so nothing is installed\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    SelfUpdate update(module_.Module().Reporting(), module_.Clock(), {appDir_.string() + "/", "vardbro"});
    const std::string before = Reports("UpdateService_");
    // Counts notices only after the case began, so the first case's log does not leak into the
    // second.
    const auto noticesSince = [&] { return Occurrences(Reports("UpdateService_").substr(before.size()), c.notice); };
    server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_});
    module_.Clock().Set({2026, 12, 12, 10, 0, 0});
    EXPECT_FALSE(update.UpdateProgram2(false));
    module_.Clock().Set({2026, 12, 12, 11, 0, 0});
    EXPECT_FALSE(update.UpdateProgram2(false));
    EXPECT_EQ(noticesSince(), 1u) << Reports("UpdateService_");
    EXPECT_FALSE(update.UpdateProgram2(true));
    EXPECT_EQ(noticesSince(), 2u);

    // A new offered number is noticed again at the next hourly check. Each case makes four checks,
    // all stood down, giving eight in all.
    const std::string newer = FakeProgram("5.0.2");
    server_.SetOffer({.versionFile = VersionFile(502, newer), .program = newer});
    module_.Clock().Set({2026, 12, 12, 12, 0, 0});
    EXPECT_FALSE(update.UpdateProgram2(false));
    EXPECT_NE(Reports("UpdateService_").find("offers version 502"), std::string::npos);

    EXPECT_EQ(ProgramDownloads(), 0u);
    EXPECT_EQ(Reports("GeneralError_"), "");
    ExpectOldProgramUntouched();
    EXPECT_EQ(LastCheck().outcome, "stood_down");
    EXPECT_EQ(LastCheck().detail, c.found);
  }
  EXPECT_EQ(Checks("stood_down"), 8u);
  EXPECT_EQ(Checks(), 8u);
}

// A key that was set but cannot be used is a fault to mend, never taken
// for no key; no program is fetched that could not be verified.
TEST_F(SelfUpdateTest, AnUnusableSigningKeyIsReportedAndNothingIsFetched) {
  // The cases are a missing file, a directory, a PEM certificate that holds no bare public key,
  // and a character device.
  fs::create_directories(module_.Dir() / "keys-folder");
  WriteFile(module_.Dir() / "certificate.pem", testing::TestCertificateAuthority("Other").CertificatePem());
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {module_.Dir() / "missing.pub", "cannot be read: No such file or directory"},
      {module_.Dir() / "keys-folder", "is not a file"},
      {module_.Dir() / "certificate.pem", "holds no PEM public key"},
      {"/dev/zero", "is not a file"},
  };
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_});
  // The version file is still fetched, as the reported version 501 shows, but each forced check
  // ends as an error before any program request.
  for (const auto& [file, reason] : cases) {
    WriteSetting("\\Update", "SigningKeyFile", file.string());
    EXPECT_FALSE(update_->UpdateProgram2(true));
    const std::string expected = "Det gick inte att uppdatera Vardbro till version 501: the signing key " +
                                 file.string() + " (\\Update SigningKeyFile) " + reason;
    EXPECT_NE(Reports("GeneralError_").find(expected), std::string::npos) << Reports("GeneralError_");
  }
  EXPECT_EQ(ProgramDownloads(), 0u);
  ExpectOldProgramUntouched();
  EXPECT_EQ(Checks("error"), cases.size());
  EXPECT_EQ(LastCheck().detail,
            "version 501 offered; the signing key /dev/zero (\\Update SigningKeyFile) is not a file");
}

// A server that sends the program too slowly to finish is given up at the
// deadline, and nothing of it stays.
TEST_F(SelfUpdateTest, ADownloadEndsAtTheTransferDeadline) {
  // The fake program is at least 189 bytes, so at 50 ms a byte the full send would take over 9
  // seconds. The 2-second deadline ends it long before, and the 30-second bound leaves room for a
  // slow machine.
  WriteSetting("\\Update", "TransferDeadlineSeconds", "2");
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_, .trickle = 50ms});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_NE(Reports("UpdateService_").find("Det gick inte att hämta data från Norvida: Operation timed out after"),
            std::string::npos)
      << Reports("UpdateService_");
  ExpectOldProgramUntouched();
}

TEST_F(SelfUpdateTest, AnUnusableTransferDeadlineIsReportedAndNothingIsAsked) {
  // The values are a non-number, zero, a negative number, one second above a day, and a fraction;
  // each is outside the whole numbers from 1 to 86400.
  for (const char* value : {"abc", "0", "-5", "86401", "1.5"}) {
    WriteSetting("\\Update", "TransferDeadlineSeconds", value);
    EXPECT_FALSE(update_->UpdateProgram2(true));
    EXPECT_NE(Reports("Download new version.")
                  .find(std::string("Error in UpdateProgram: \\Update TransferDeadlineSeconds \"") + value +
                        "\" is no number of seconds from 1 to 86400"),
              std::string::npos)
        << value;
  }
  // Not even /connect is sent, so the deadline is checked before any host is tried; each rejected
  // value is counted as an error.
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(Checks("error"), 5u);
}

}  // namespace
}  // namespace vardbro
