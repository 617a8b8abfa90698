// vardbro-cli run as the operator runs it, against a small command server
// started inside the test that speaks the command server's wire format.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "command/encrypted_command.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "util/encoding.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;

// The key of the test installation. The server is built from this array while the CLI receives the
// key as kInstallationKeyHex, and the tests pass only when both name the same key.
constexpr CommandKey kInstallationKey = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                         0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
constexpr std::string_view kInstallationKeyHex = "1032547698badcfe0123456789abcdef";

// Takes the document as the command server does (percent-decoded path, UTF-8
// or else Windows-1252, decrypted when encrypted) and answers the reply of
// `answer`, encrypted for an encrypted request, as ISO-8859-1.
class CommandServer {
 public:
  // Binds to a free loopback port first, so Port() is ready once the constructor returns, and then
  // runs the accept loop on a thread of its own.
  CommandServer(std::function<std::string(const std::string&)> answer, const CommandKey& key)
      : cipher_(key), answer_(std::move(answer)) {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      const DecodedDocument decoded = DecodeDocument(cipher_, ExternalTextToUtf8(request.path));
      const std::string reply = answer_(decoded.document);
      {
        std::lock_guard lock(mutex_);
        // The handler runs on the server's thread while the test calls Received() on its own
        // thread, so both take mutex_. Only the latest request is kept.
        received_ = decoded;
      }
      // An encrypted request gets an encrypted reply. The body always goes out as ISO-8859-1,
      // which the CLI has to turn back into UTF-8.
      response.set_content(Utf8ToLatin1(EncodeReply(cipher_, reply, decoded.encrypted)),
                           "text/html; charset=ISO-8859-1");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() before the accept loop runs would be lost and leave it running.
    EXPECT_TRUE(testing::WaitUntil([this] { return server_.is_running(); }, 10s));
  }
  // stop() ends listen_after_bind on the server thread, and join waits for that thread. Destroying
  // a server early frees its port, which ServerThatCannotBeReachedEndsWithThree relies on.
  ~CommandServer() {
    server_.stop();
    thread_.join();
  }

  int Port() const { return port_; }
  // Returns a copy taken under the lock, so callers never hold a reference into state that the
  // next request overwrites.
  DecodedDocument Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  CommandCipher cipher_;
  std::function<std::string(const std::string&)> answer_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  DecodedDocument received_;
};

struct CliRun {
  int exitCode;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  // The registry file is the test's own, so no installation's settings leak in.
  CliRun Run(const std::vector<std::string>& arguments) {
    // Each run starts the built CLI with VARDBRO_REGISTRY pointing at this test's file, and with
    // the temporary directory as its working directory.
    testing::Program cli(VARDBRO_CLI, arguments, {{"VARDBRO_REGISTRY", registryFile_.string()}}, dir_.Path());
    const std::optional<int> code = cli.WaitForExit(60s);
    EXPECT_TRUE(code.has_value()) << "vardbro-cli did not end";
    // A run that does not end within 60 seconds counts as exit code -1, which fails whatever exit
    // code the test expects.
    return {code.value_or(-1), cli.Stdout(), cli.Stderr()};
  }

  // The header line with CRLF line ends comes first; callers append their sections in the same
  // line-end style.
  void WriteRegistry(std::string_view values) {
    testing::WriteFile(registryFile_, "Windows Registry Editor Version 5.00\r\n\r\n" + std::string(values));
  }

  testing::TempDir dir_;
  std::filesystem::path registryFile_ = dir_ / "vardbro.reg";
};

// The connection string carries commas, "=", ";", "/", a blank and a two-byte UTF-8 character, so
// the plain and encrypted paths must carry all of them intact.
const std::string kCheckPatient =
    "Check_Patient,orgnr=5566778899,connectionstring=Provider=SQLOLEDB;Data Source=srv/inst;"
    "Initial Catalog=Tandv\xC3\xA5rd";

TEST_F(CliTest, PlainAndEncryptedCommandsGoThereAndTheirRepliesComeBack) {
  CommandServer server([](const std::string& document) { return "OK:" + document; }, DefaultCommandKey());
  const std::string port = std::to_string(server.Port());

  // In a plain request the server sees "/Get_Version" and echoes it after "OK:", and the CLI adds
  // one newline.
  const CliRun plain = Run({"--port", port, "Get_Version"});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out, "OK:/Get_Version\n");
  EXPECT_FALSE(server.Received().encrypted);

  // The "--port=N" form covers the inline-value path of the option parser.
  const CliRun encrypted = Run({"--port=" + port, "--encrypt", kCheckPatient});
  EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
  EXPECT_EQ(encrypted.out, "OK:/" + kCheckPatient + "\n");
  EXPECT_TRUE(server.Received().encrypted);
  EXPECT_EQ(server.Received().document, "/" + kCheckPatient);
}

TEST_F(CliTest, EveryCharacterThatHttpReservesArrivesAsTyped) {
  CommandServer server([](const std::string&) { return "OK:"; }, DefaultCommandKey());
  // Holds every character HTTP treats specially, a tab, an already encoded "%2F" that has to
  // arrive as these three characters, and a non-ASCII character. The server must receive the exact
  // bytes in both forms.
  const std::string command = "Get_Version,x=a b?c#d%e+f&g\"h<i>j\\k^l`m{n|o}p[q]r\ts/t%2F\xC3\xA5";
  for (const bool encrypt : {false, true}) {
    std::vector<std::string> arguments{"--port", std::to_string(server.Port()), command};
    // --encrypt goes in front of --port here, so options are accepted in either order.
    if (encrypt) arguments.insert(arguments.begin(), "--encrypt");
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(server.Received().document, "/" + command);
    EXPECT_EQ(server.Received().encrypted, encrypt);
  }
}

TEST_F(CliTest, KeyAndPortComeFromTheOptionsOrElseTheRegistryFile) {
  CommandServer server([](const std::string&) { return "OK:1"; }, kInstallationKey);
  const std::string port = std::to_string(server.Port());

  const CliRun withOptions =
      Run({"--port", port, "--key", std::string(kInstallationKeyHex), "--encrypt", "Get_Version"});
  EXPECT_EQ(withOptions.exitCode, 0) << withOptions.err;
  EXPECT_EQ(withOptions.out, "OK:1\n");

  // From here the port and the key come only from the registry file; the next run passes neither
  // --port nor --key.
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Port]\r\n\"TcpIPPort\"=\"" + port +
                "\"\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Security]\r\n\"CommandKey\"=\"" +
                std::string(kInstallationKeyHex) + "\"\r\n");
  const CliRun fromRegistry = Run({"--encrypt", "Get_Version"});
  EXPECT_EQ(fromRegistry.exitCode, 0) << fromRegistry.err;
  EXPECT_EQ(fromRegistry.out, "OK:1\n");
  // The server decrypted the request with its own key, so the key taken from the file was the
  // right one.
  EXPECT_TRUE(server.Received().encrypted);

  // The built-in key is not this installation's: the server reads the
  // document as plain text and its plain reply is printed as it came.
  const CliRun otherKey = Run({"--key", "00000000000000000000000000000000", "--encrypt", "Get_Version"});
  EXPECT_FALSE(server.Received().encrypted);
  EXPECT_EQ(otherKey.exitCode, 0) << otherKey.err;
}

TEST_F(CliTest, ReplyIsPrintedAsUtf8AndOnlyAnOkReplyEndsWithZero) {
  std::string reply;
  CommandServer server([&reply](const std::string&) { return reply; }, DefaultCommandKey());
  // Only a reply that starts with exactly "OK:" exits with 0. A lowercase "ok:", an empty reply
  // and an XML error body all exit with 1. Each case runs plain and encrypted, and the non-ASCII
  // reply checks the ISO-8859-1 round trip back to UTF-8.
  const struct {
    std::string reply;
    int exitCode;
  } cases[] = {
      {"OK:", 0}, {"OK:Tandv\xC3\xA5rd", 0},          {"ERROR: Patienten kunde inte hittas p\xC3\xA5 FK", 1}, {"", 1},
      {"ok:", 1}, {"<error-code>12</error-code>", 1},
  };
  for (const auto& c : cases) {
    reply = c.reply;
    for (const bool encrypt : {false, true}) {
      std::vector<std::string> arguments{"--port", std::to_string(server.Port()), "Get_Version"};
      if (encrypt) arguments.push_back("--encrypt");
      const CliRun run = Run(arguments);
      EXPECT_EQ(run.out, c.reply + "\n") << c.reply << (encrypt ? " encrypted" : "");
      EXPECT_EQ(run.exitCode, c.exitCode) << c.reply << (encrypt ? " encrypted" : "");
    }
  }
}

TEST_F(CliTest, UsageAndSettingsErrorsEndWithTwo) {
  // Each is refused before any connection is made. In order: no COMMAND, two COMMANDs, "/" that
  // strips to empty, an unknown option, a port that is no number, a port above 65535, a zero
  // timeout, a key of 16 digits, --port with nothing after it, and a value given to a flag.
  const std::vector<std::string> refused[] = {
      {},
      {"Get_Version", "Get_FKRelease"},
      {"/"},
      {"--verbose", "Get_Version"},
      {"--port", "http", "Get_Version"},
      {"--port", "70000", "Get_Version"},
      {"--timeout", "0", "Get_Version"},
      {"--key", "0123456789abcdef", "Get_Version"},
      {"Get_Version", "--port"},
      {"--encrypt=yes", "Get_Version"},
  };
  for (const auto& arguments : refused) {
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(arguments);
    EXPECT_NE(run.err, "") << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.out, "");
  }

  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Security]\r\n\"CommandKey\"=\"secret\"\r\n");
  // --port is given, so only the key lookup, which --encrypt forces, reads the bad value. The
  // file's unusable key then ends the run with exit code 2 before any request is sent.
  const CliRun badKey = Run({"--port", "1", "--encrypt", "Get_Version"});
  EXPECT_EQ(badKey.exitCode, 2);
  EXPECT_NE(badKey.err.find("\\Security CommandKey is not 32 hexadecimal digits"), std::string::npos) << badKey.err;

  // --help prints the usage on stdout and exits with 0 without reading the registry file.
  const CliRun help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: vardbro-cli [OPTIONS] COMMAND"), std::string::npos);
}

TEST_F(CliTest, ServerThatCannotBeReachedEndsWithThree) {
  int port = 0;
  {
    // The server is started and destroyed inside this scope, so its port has no listener when the
    // CLI connects.
    CommandServer closed([](const std::string&) { return "OK:"; }, DefaultCommandKey());
    port = closed.Port();
  }
  // --timeout 5 bounds the wait in case the connection attempt does not fail at once.
  const CliRun run = Run({"--port", std::to_string(port), "--timeout", "5", "Check_Connection"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("no answer from 127.0.0.1:" + std::to_string(port)), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace vardbro
