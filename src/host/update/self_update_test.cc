/*
 * Tests SelfUpdate end to end against a local TLS update server. UpdateServer answers "/connect"
 * for anyone and serves the version file, program and signature only with the right Basic
 * credentials. It records every request target and can cut a program body short. The fixture
 * writes the trusted CA, the \Update settings and a fake current program into a test module
 * directory, then builds SelfUpdate for that directory. The tests then check the requests made,
 * the files left beside the program, the HTTPSERVER setting and the text in the report logs.
 */
#include "host/update/self_update.h"

#include <elf.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/registry/settings.h"
#include "host/service/program_version.h"
#include "host/update/client_tag.h"
#include "host/update/downloaded_program.h"
#include "support/test_certificates.h"
#include "support/test_module.h"
#include "support/tls_test_server.h"
#include "util/base64.h"

namespace vardbro {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// These are the only credentials UpdateServer accepts; the fixture writes them into the \Update
// settings.
constexpr const char* kUser = "vardbro-klient";
constexpr const char* kPassword = "hemligtx";

// A file the update check takes for a program of this machine: the running
// program's ELF header, then a version stamp.
std::string FakeProgram(const std::string& version) {
  // The header is copied from the running test binary, so its class, byte order and machine match
  // what the update check compares against /proc/self/exe.
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::string header(sizeof(Elf64_Ehdr), '\0');
  self.read(header.data(), static_cast<std::streamsize>(header.size()));
  // After the header come 100 filler bytes, then the stamp: the marker, the version and a NUL,
  // followed by more bytes.
  return header + std::string(100, 'x') + std::string(kProductVersionMarker) + version + std::string(1, '\0') +
         "rest of the program";
}

std::string VersionFile(int number, const std::string& program) {
  // The digest is computed from the program passed in, so a case that passes another program gets
  // a version file whose digest does not match.
  return "[Programversion]\r\nversionsnummer=" + std::to_string(number) + "\r\nsha256=" + Sha256Hex(program) + "\r\n";
}

// The maker's update server: "/connect" for anyone, the version file, the
// program and its signature for the right credentials. Requests are noted
// as they came on the wire.
class UpdateServer {
 public:
  // By default the server sends an empty version file with status 200 and offers no signature, so
  // a signature request gets 404.
  struct Offer {
    std::string versionFile{};
    int versionStatus = 200;
    std::string program{};
    int programStatus = 200;
    std::optional<std::string> signature{};
    // A body that ends this many bytes before the length it announced.
    size_t cutShortBy = 0;
  };

  UpdateServer(const testing::TestCertificateAuthority& authority,
               const std::string& names = "DNS:localhost,IP:127.0.0.1")
      : server_(Identity(authority, names)) {
    // One pattern route catches every GET and passes it to Answer.
    server_.http().Get(
        ".*", [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
    server_.Start();
  }

  void SetOffer(Offer offer) {
    std::lock_guard lock(mutex_);
    offer_ = std::move(offer);
  }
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

  void Answer(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // Every request is recorded before any check, including refused ones.
    requests_.push_back(request.target);
    const bool authorised =
        request.get_header_value("Authorization") == "Basic " + Base64Encode(std::string(kUser) + ":" + kPassword);
    if (request.path == "/connect") {
      // "/connect" gets the same body either way; only the status shows whether the credentials
      // were right.
      response.status = authorised ? 200 : 401;
      response.set_content("<html>Authentication is required!</html>", "text/html");
    } else if (!authorised) {
      response.status = 401;
      response.set_content("Authentication is required!", "text/html");
    } else if (request.path.find("$GENERELLVERSION$") != std::string::npos) {
      Serve(response, offer_.versionStatus, offer_.versionFile);
    } else if (request.path.find("$GENERELLUPDATE$") != std::string::npos) {
      Serve(response, offer_.programStatus, offer_.program);
    } else if (request.path.find("$GENERELLSIGNATUR$") != std::string::npos && offer_.signature) {
      Serve(response, 200, *offer_.signature);
    } else {
      Serve(response, 404, "<html>Not found</html>");
    }
  }

  void Serve(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    // Only a 200 answer whose body is the program is cut short; every other body is sent whole.
    if (offer_.cutShortBy == 0 || status != 200 || body != offer_.program) {
      response.set_content(body, "application/octet-stream");
      return;
    }
    // The provider announces the full size but writes only the shortened bytes. Returning false
    // once they are sent ends the transfer early, and the client reports how many bytes were
    // missing.
    const std::string sent = body.substr(0, body.size() - offer_.cutShortBy);
    response.set_content_provider(body.size(), "application/octet-stream",
                                  [sent](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset >= sent.size()) return false;
                                    sink.write(sent.data() + offset, sent.size() - offset);
                                    return true;
                                  });
  }

  testing::TlsTestServer server_;
  mutable std::mutex mutex_;
  Offer offer_;
  std::vector<std::string> requests_;
};

class SelfUpdateTest : public ::testing::Test {
 protected:
  // The program file and settings must exist before the update object is built. The program
  // directory is passed with a trailing slash.
  SelfUpdateTest() {
    module_.Create();
    WriteFile(module_.dir() / "authorities.pem", authority_.CertificatePem());
    fs::create_directories(appDir_);
    WriteFile(appDir_ / "vardbro", current_);
    fs::permissions(appDir_ / "vardbro", fs::perms(0751));
    WriteSetting("\\Update", "DefaultHost", server_.Host());
    WriteSetting("\\Update", "User", kUser);
    WriteSetting("\\Update", "Password", kPassword);
    WriteSetting("\\Update", "AuthorityFile", (module_.dir() / "authorities.pem").string());
    update_.emplace(module_.module().Reporting(), module_.clock(),
                    SelfUpdate::Program{appDir_.string() + "/", "vardbro"});
  }

  // These are the request targets the client should use for the version file and the program, each
  // closed by a '$'.
  std::string VersionPath() const { return "/$vardbro$GENERELLVERSION$" + WirePath(ClientTag()) + "$"; }
  std::string ProgramPath() const { return "/$vardbro$GENERELLUPDATE$" + WirePath(ClientTag()) + "$"; }
  std::string Reports(const std::string& prefix) const { return module_.Log(prefix); }
  // An empty result means nothing was reported in either log.
  std::string AllReports() const { return Reports("GeneralError_") + Reports("UpdateService_"); }

  // The old program is where it was, and no download is left beside it.
  void ExpectOldProgramUntouched() const {
    EXPECT_EQ(ReadFile(appDir_ / "vardbro"), current_);
    EXPECT_FALSE(fs::exists(appDir_ / "New_vardbro"));
    EXPECT_FALSE(fs::exists(appDir_ / "Old_vardbro"));
  }

  testing::TestModule module_;
  testing::TestCertificateAuthority authority_{"Update test CA"};
  UpdateServer server_{authority_};
  // Declared after module_, so module_.dir() already exists when this is initialised; server_
  // likewise follows authority_, which it uses.
  const fs::path appDir_ = module_.dir() / "program";
  const std::string current_ = FakeProgram("5.0.0");
  const std::string next_ = FakeProgram("5.0.1");
  // An optional lets the update object be built at the end of the constructor, after the files and
  // settings are written.
  std::optional<SelfUpdate> update_;
};

TEST_F(SelfUpdateTest, ANewerProgramIsDownloadedCheckedAndPutInPlace) {
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_});
  // Not forced, but the first check is always due.
  EXPECT_TRUE(update_->UpdateProgram2(false));

  EXPECT_EQ(ReadFile(appDir_ / "vardbro"), next_);
  // The old program is kept as Old_vardbro, and New_vardbro no longer exists after the move.
  EXPECT_EQ(ReadFile(appDir_ / "Old_vardbro"), current_);
  EXPECT_EQ(fs::status(appDir_ / "vardbro").permissions(), fs::perms(0751));
  EXPECT_FALSE(fs::exists(appDir_ / "New_vardbro"));
  EXPECT_EQ(ReadFile(appDir_ / "vardbro_version.txt"), VersionFile(501, next_));
  EXPECT_EQ(ReadSetting("", "HTTPSERVER"), server_.Host());
  // There is no signature request here, because no signing key is set.
  EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/connect", VersionPath(), ProgramPath()}));
  EXPECT_EQ(AllReports(), "");

  // The host stays known for the process; the program in place is now the
  // newest, so a forced check asks for the version file alone.
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/connect", VersionPath(), ProgramPath(), VersionPath()}));
  EXPECT_EQ(ReadFile(appDir_ / "Old_vardbro"), current_);
}

// One refused offer: how to build it from the newer program, which log should hold the reason and
// a part of its text.
struct RefusedOfferCase {
  const char* name;
  std::function<UpdateServer::Offer(const std::string& next)> offer;
  const char* prefix;      // the log the report goes to; null: no report
  std::string reportText;  // a part of it
};

class SelfUpdateRefusedOfferTest : public SelfUpdateTest, public ::testing::WithParamInterface<RefusedOfferCase> {};

// Whatever the server sends, only a whole, checked, newer program of this
// machine replaces the running one.
TEST_P(SelfUpdateRefusedOfferTest, TheOldProgramStaysAndTheReasonIsReported) {
  const RefusedOfferCase& c = GetParam();
  server_.SetOffer(c.offer(next_));
  // Forced, so every case runs a check regardless of the time.
  EXPECT_FALSE(update_->UpdateProgram2(true));
  ExpectOldProgramUntouched();
  if (c.prefix == nullptr) {
    EXPECT_EQ(AllReports(), "");
  } else {
    EXPECT_NE(Reports(c.prefix).find(c.reportText), std::string::npos) << Reports(c.prefix);
  }
}

// Writes e_machine in the host's byte order, leaving the rest of the header as it was.
std::string WithMachine(std::string program, uint16_t machine) {
  std::memcpy(program.data() + offsetof(Elf64_Ehdr, e_machine), &machine, sizeof machine);
  return program;
}

using Offer = UpdateServer::Offer;
// SameVersion (500) and NoVersionKey end quietly with no download. The other cases fail at one
// step each, and the last lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Offers, SelfUpdateRefusedOfferTest,
    ::testing::Values(
        RefusedOfferCase{"SameVersion",
                         [](auto&) { return Offer{.versionFile = "[Programversion]\r\nversionsnummer=500\r\n"}; },
                         nullptr, ""},
        RefusedOfferCase{"NoVersionKey", [](auto&) { return Offer{.versionFile = "[Programversion]\r\n"}; }, nullptr,
                         ""},
        RefusedOfferCase{"VersionZero",
                         [](auto&) { return Offer{.versionFile = "[Programversion]\r\nversionsnummer=0\r\n"}; },
                         "GeneralError_", "Error in DownloadNewWay: No new version available on DownloadServer!\r\n"},
        RefusedOfferCase{"VersionFileMissing", [](auto&) { return Offer{.versionStatus = 404}; }, "UpdateService_",
                         "Det gick inte att hämta data från Norvida: the server answered status 404 for "
                         "/$vardbro$GENERELLVERSION$Vardbro p%c3%a5 "},
        RefusedOfferCase{
            "ProgramErrorPage",
            [](auto& next) {
              // A 500 answer with an HTML body is reported by its status and is never checked as a
              // program.
              return Offer{.versionFile = VersionFile(501, next), .program = "<html>Oops</html>", .programStatus = 500};
            },
            "UpdateService_", "Det gick inte att hämta data från Norvida: the server answered status 500"},
        RefusedOfferCase{
            "ProgramCutShort",
            [](auto& next) { return Offer{.versionFile = VersionFile(501, next), .program = next, .cutShortBy = 20}; },
            "UpdateService_", "Det gick inte att hämta data från Norvida: transfer closed with 20 bytes"},
        RefusedOfferCase{
            "EmptyProgram", [](auto&) { return Offer{.versionFile = "[Programversion]\r\nversionsnummer=501\r\n"}; },
            "GeneralError_", "Det gick inte att uppdatera Vardbro till version 501: the download is empty\r\n"},
        RefusedOfferCase{"NotAProgram",
                         [](auto&) {
                           // This version file has no sha256 line, so the digest check is skipped
                           // and the ELF check refuses the HTML.
                           return Offer{.versionFile = "[Programversion]\r\nversionsnummer=501\r\n",
                                        .program = "<html>Welcome</html>"};
                         },
                         "GeneralError_", "501: the download is no executable program for this machine\r\n"},
        RefusedOfferCase{"ProgramOfAnotherMachine",
                         [](auto& next) {
                           // The digest is taken of the changed program, so only the machine check
                           // fails.
                           const std::string arm = WithMachine(next, EM_AARCH64);
                           return Offer{.versionFile = VersionFile(501, arm), .program = arm};
                         },
                         "GeneralError_", "501: the download is no executable program for this machine\r\n"},
        RefusedOfferCase{"DigestDiffers",
                         [](auto& next) { return Offer{.versionFile = VersionFile(501, "other"), .program = next}; },
                         "GeneralError_",
                         "501: the download's SHA-256 differs from the one the version file gives\r\n"},
        RefusedOfferCase{"NoStamp",
                         [](auto& next) {
                           // Only the header is sent, with a matching digest: it passes the ELF
                           // check and fails for lack of a stamp.
                           const std::string bare = next.substr(0, sizeof(Elf64_Ehdr));
                           return Offer{.versionFile = VersionFile(501, bare), .program = bare};
                         },
                         "GeneralError_", "501: the download carries no Vardbro version stamp\r\n"},
        RefusedOfferCase{"NotNewerThanItSays",
                         [](auto&) {
                           // The version file claims 501 but the stamp says 5.0.0; the stamp
                           // decides.
                           const std::string same = FakeProgram("5.0.0");
                           return Offer{.versionFile = VersionFile(501, same), .program = same};
                         },
                         "GeneralError_",
                         "501: the download is version 5.0.0, not newer than the running program's 500\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// Hosts that do not answer are passed over; the one that did is remembered.
TEST_F(SelfUpdateTest, TheHostsAreTriedInTheirOrderAndTheOneThatAnsweredIsRemembered) {
  // Ports 1 and 2 on loopback normally have no listener, so both hosts fail to connect and the
  // default host answers.
  WriteSetting("", "HTTPSERVER", "127.0.0.1:1");
  WriteSetting("\\Update", "SecondHost", "127.0.0.1:2");
  server_.SetOffer({.versionFile = "[Programversion]\r\nversionsnummer=500\r\n"});
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_EQ(ReadSetting("", "HTTPSERVER"), server_.Host());
  // The hosts that failed to connect left no request on the server.
  EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/connect", VersionPath()}));
  EXPECT_EQ(AllReports(), "");  // a host that is away is not worth a report
}

// The update server must prove its name with a certificate the installation
// trusts; a server that cannot is not asked anything.
TEST_F(SelfUpdateTest, AServerThatCannotProveItsNameIsNeverAsked) {
  testing::TestCertificateAuthority stranger("Stranger CA");
  // otherName has a trusted certificate for another name; untrusted has the right names from a CA
  // the installation does not trust. Both fail during TLS, before any request.
  UpdateServer otherName(authority_, "DNS:update.other.example");
  UpdateServer untrusted(stranger);
  for (const UpdateServer* server : {&otherName, &untrusted}) {
    // HTTPSERVER is cleared and a fresh SelfUpdate is built each round, so only this round's
    // default host is tried.
    WriteSetting("", "HTTPSERVER", "");
    WriteSetting("\\Update", "DefaultHost", server->Host());
    SelfUpdate update(module_.module().Reporting(), module_.clock(), {appDir_.string() + "/", "vardbro"});
    EXPECT_FALSE(update.UpdateProgram2(true));
    EXPECT_TRUE(server->Requests().empty());
  }
  // A host that failed is never remembered.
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
  // With the wrong password the version file request gets 401, and that status is reported.
  WriteSetting("\\Update", "Password", "fel");
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_});
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_NE(Reports("UpdateService_").find("the server answered status 401"), std::string::npos);
  ExpectOldProgramUntouched();
}

TEST_F(SelfUpdateTest, WithoutAnUpdateHostTheCheckIsSkippedAndSaysSoOnce) {
  // Two checks with no host give one report line, stamped with the module clock's time.
  WriteSetting("\\Update", "DefaultHost", "");
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_FALSE(update_->UpdateProgram2(true));
  EXPECT_EQ(Reports("UpdateService_"),
            "10:00:00 Update check skipped: no update host is set (\\Update DefaultHost)\r\n");
}

// The first check at once, then about once an hour at the minute of the last
// check, and again on a new day; a forced check whenever asked.
TEST_F(SelfUpdateTest, TheCheckIsDueHourlyAtTheMinuteOfTheLastAndOnANewDay) {
  // Version 500 is never newer, so each check asks only for the version file, and the version
  // request count equals the number of checks.
  server_.SetOffer({.versionFile = "[Programversion]\r\nversionsnummer=500\r\n"});
  struct Step {
    LocalDateTime at;
    bool forced;
    bool asks;
  };
  // 10:20 is the first check. 10:50 and 11:10 come before the next hour's minute 20. 11:20 is due,
  // and 11:21 is forced. 11:50 comes before 12:21. 23:59 is due. 0:05 is a new day. 0:06 is within
  // the hour of 0:05.
  const std::vector<Step> steps = {
      {{2026, 12, 12, 10, 20, 0}, false, true},  {{2026, 12, 12, 10, 50, 0}, false, false},
      {{2026, 12, 12, 11, 10, 0}, false, false}, {{2026, 12, 12, 11, 20, 0}, false, true},
      {{2026, 12, 12, 11, 21, 0}, true, true},   {{2026, 12, 12, 11, 50, 0}, false, false},
      {{2026, 12, 12, 23, 59, 0}, false, true},  {{2026, 12, 13, 0, 5, 0}, false, true},
      {{2026, 12, 13, 0, 6, 0}, false, false},
  };
  size_t asked = 0;
  for (const Step& step : steps) {
    module_.clock().Set(step.at);
    update_->UpdateProgram2(step.forced);
    size_t versionRequests = 0;
    for (const std::string& request : server_.Requests()) versionRequests += request == VersionPath();
    asked += step.asks;
    // The expected count is cumulative, so each step is checked on its own; on failure the time is
    // printed.
    EXPECT_EQ(versionRequests, asked) << step.at.hour << ":" << step.at.minute;
  }
}

// An old program that cannot be removed (here a directory with something in
// it) is renamed to the first free fallback name.
TEST_F(SelfUpdateTest, AnOldProgramThatCannotBeRemovedIsRenamedToTheFirstFreeName) {
  // A directory that holds a file cannot be removed, and Old1_vardbro is taken, so Old2_vardbro is
  // the first free name.
  fs::create_directories(appDir_ / "Old_vardbro" / "held");
  WriteFile(appDir_ / "Old1_vardbro", "an even older program");
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_});
  EXPECT_TRUE(update_->UpdateProgram2(true));
  EXPECT_EQ(ReadFile(appDir_ / "vardbro"), next_);
  // Once the directory is renamed away, the current program moves into Old_vardbro as usual.
  EXPECT_EQ(ReadFile(appDir_ / "Old_vardbro"), current_);
  EXPECT_TRUE(fs::is_directory(appDir_ / "Old2_vardbro" / "held"));
  EXPECT_EQ(Reports("GeneralError_"),
            "10:00:00 Det gick inte att radera " + appDir_.string() +
                "/Old_vardbro: Directory not empty! Döper om den istället till Old2_vardbro\r\n");
}

// With the maker's public key set, only a program it signed is installed.
class SignedUpdateTest : public SelfUpdateTest {
 protected:
  SignedUpdateTest() {
    // A fresh Ed25519 key per test, so signing hashes the message itself with no separate digest.
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, key_);
    char* pem = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the PEM is copied before BIO_free.
    const long length = BIO_get_mem_data(out, &pem);
    WriteFile(module_.dir() / "maker.pub", std::string(pem, static_cast<size_t>(length)));
    BIO_free(out);
    // Setting the key file turns on the signature check for every download.
    WriteSetting("\\Update", "SigningKeyFile", (module_.dir() / "maker.pub").string());
  }
  ~SignedUpdateTest() override { EVP_PKEY_free(key_); }

  std::string Sign(const std::string& bytes) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    // The first call, with a null buffer, returns the signature length; the second writes the
    // signature.
    EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string signature(length, '\0');
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EVP_MD_CTX_free(context);
    return signature;
  }

  EVP_PKEY* key_ = nullptr;
};

TEST_F(SignedUpdateTest, OnlyAProgramTheMakerSignedIsInstalled) {
  // First a signature over other bytes, then no signature at all (the server answers 404); each
  // must be refused with its own reason.
  const std::vector<std::pair<std::optional<std::string>, std::string>> refused = {
      {Sign("another program"), "the download's signature does not verify with "},
      {std::nullopt, "the server offers no signature of the download"},
  };
  for (const auto& [signature, reason] : refused) {
    server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_, .signature = signature});
    EXPECT_FALSE(update_->UpdateProgram2(true));
    ExpectOldProgramUntouched();
    EXPECT_NE(Reports("GeneralError_").find(reason), std::string::npos) << reason;
  }
  // Neither refused download leaves its signature file behind.
  EXPECT_FALSE(fs::exists(appDir_ / "New_vardbro.sig"));

  // With the maker's signature over the exact program, the update is installed.
  server_.SetOffer({.versionFile = VersionFile(501, next_), .program = next_, .signature = Sign(next_)});
  EXPECT_TRUE(update_->UpdateProgram2(true));
  EXPECT_EQ(ReadFile(appDir_ / "vardbro"), next_);
  EXPECT_FALSE(fs::exists(appDir_ / "New_vardbro.sig"));
}

}  // namespace
}  // namespace vardbro
