// The command port of the real vardbro executable against clients that do
// not behave: strangers, web browsers, slow and flooding clients, oversized
// requests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <thread>

#include "support/free_port.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using testing::Program;
using testing::ReadFile;
using testing::TempDir;
using testing::WaitUntil;
using testing::WriteFile;

constexpr const char* kPlainRequest = "GET /Check_Connection HTTP/1.1\r\nHost: vardbro\r\nConnection: close\r\n\r\n";

// One TCP connection from a chosen loopback address (all of 127.0.0.0/8
// reaches this machine on Linux), spoken to byte by byte.
class Connection {
 public:
  Connection(const std::string& from, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &address.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "bind " << from;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // Refused while the server is not yet up: the connection then reads as closed.
    closed_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
  }
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // False once the server has closed its side.
  bool Send(std::string_view bytes) {
    if (closed_) return false;
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  // Everything the server sends until it closes, or until `limit`.
  std::string Receive(std::chrono::milliseconds limit = 20s) {
    std::string received;
    if (closed_) return received;
    const auto end = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) {
        closed_ = true;
        break;
      }
      received.append(buffer, static_cast<size_t>(got));
    }
    return received;
  }

  // Whether the server has closed the connection (nothing to read but the
  // end, or a reset), looking without waiting.
  bool ClosedByServer() {
    if (closed_) return true;
    char byte;
    const ssize_t got = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    closed_ = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    return closed_;
  }

 private:
  int fd_ = -1;
  bool closed_ = false;
};

std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }
std::string Body(const std::string& reply) {
  const size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? "" : reply.substr(end + 4);
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

class CommandPortTest : public ::testing::Test {
 protected:
  // vardbro with these \Port values besides its port, waited for until it
  // serves `probe`.
  void Start(const std::map<std::string, std::string>& port, const std::string& probe = "127.0.0.1") {
    Stop();
    port_ = testing::FreeTcpPort();
    std::string registry =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Port]\n"
        "\"TcpIPPort\"=\"" +
        std::to_string(port_) + "\"\n";
    for (const auto& [name, value] : port) registry += "\"" + name + "\"=\"" + value + "\"\n";
    registry += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Logging]\n\"LogtoEventLogg\"=\"F\"\n";
    std::filesystem::create_directories(dir_ / "etc");
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "out");
    WriteFile(dir_ / "etc" / "vardbro.reg", registry);
    program_ = std::make_unique<Program>(
        VARDBRO_EXECUTABLE, std::vector<std::string>{"--registry", (dir_ / "etc" / "vardbro.reg").string()},
        std::map<std::string, std::string>{{"TMPDIR", (dir_ / "tmp").string()}, {"VARDBRO_REGISTRY", ""}},
        dir_ / "out");
    ASSERT_TRUE(WaitUntil([&] { return Body(Request(probe, kPlainRequest, 2s)) == "OK:"; }, 30s)) << program_->Stderr();
  }

  void Stop() {
    if (!program_) return;
    program_->Signal(SIGTERM);
    EXPECT_EQ(program_->WaitForExit(30s), 0) << program_->Stderr();
    program_.reset();
  }
  void TearDown() override { Stop(); }

  std::string Request(const std::string& from, std::string_view request, std::chrono::milliseconds limit = 20s) {
    Connection connection(from, port_);
    connection.Send(request);
    return connection.Receive(limit);
  }

  std::string ErrorLog() const {
    const auto file = dir_ / "tmp" / "NV_Vardbro_LoggDir" / ("GeneralError_" + Today() + ".log");
    return std::filesystem::exists(file) ? ReadFile(file) : "";
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<Program> program_;
};

TEST_F(CommandPortTest, OnlyAllowedClientsGetInAndStrangersAreLoggedOnceAnHour) {
  struct Case {
    const char* allowed;
    const char* client;
    bool served;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.2", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.2, 10.0.0.0/8", "127.0.0.2", true},
      {"127.0.0.0/30", "127.0.0.3", true},
      {"127.0.0.0/31", "127.0.0.3", false},
      {"", "127.0.0.9", true},  // the default: this computer and its networks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.allowed) + " / " + c.client);
    Start({{"AllowedClients", c.allowed}}, c.served ? c.client : "127.0.0.1");
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string reply = Request(c.client, kPlainRequest);
      EXPECT_EQ(Body(reply), c.served ? "OK:" : "") << reply;
      if (!c.served) {
        EXPECT_EQ(reply, "") << "refused before any parsing";
      }
    }
    const std::string refusal =
        "Command port: refused a connection, since \\Port AllowedClients does not name it, "
        "from " +
        std::string(c.client) + " (logged once an hour for each address)";
    EXPECT_EQ(Count(ErrorLog(), refusal), c.served ? 0u : 1u) << ErrorLog();
    Stop();
    std::filesystem::remove_all(dir_ / "tmp");
  }
}

// A setting that does not parse is reported, and the port then serves only
// this computer (loopback here) rather than everybody.
TEST_F(CommandPortTest, AnUnusableAllowedClientsValueIsReported) {
  Start({{"AllowedClients", "192.168.0.0/16, reception-pc"}});
  EXPECT_EQ(Body(Request("127.0.0.5", kPlainRequest)), "OK:");
  EXPECT_NE(ErrorLog().find("Command port: \\Port AllowedClients \"192.168.0.0/16, reception-pc\" is unusable: "
                            "\"reception-pc\" is no IP address or CIDR block; only this computer may send commands "
                            "until it is corrected"),
            std::string::npos)
      << ErrorLog();
}

TEST_F(CommandPortTest, BrowsersAreRefusedAndRepliesArePlainText) {
  Start({});
  struct Case {
    const char* header;
    const char* status;
  };
  const Case cases[] = {
      {"", "HTTP/1.1 200 OK"},
      {"Origin: http://evil.example\r\n", "HTTP/1.1 403 Forbidden"},
      {"origin: null\r\n", "HTTP/1.1 403 Forbidden"},
      {"Sec-Fetch-Mode: no-cors\r\n", "HTTP/1.1 403 Forbidden"},
      {"sec-fetch-site: cross-site\r\n", "HTTP/1.1 403 Forbidden"},
      {"X-Origin: app\r\n", "HTTP/1.1 200 OK"},
  };
  for (const Case& c : cases) {
    const std::string reply = Request("127.0.0.1", "GET /Check_Connection HTTP/1.1\r\nHost: vardbro\r\n" +
                                                       std::string(c.header) + "Connection: close\r\n\r\n");
    EXPECT_EQ(StatusLine(reply), c.status) << c.header;
    EXPECT_NE(reply.find("\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos) << reply;
    EXPECT_EQ(Body(reply) == "OK:", std::string(c.status).ends_with("200 OK")) << reply;
  }
}

// Thirty clients trickling their headers from one address neither keep
// another client out nor hold a worker; the address gets no more than its
// share of connections.
TEST_F(CommandPortTest, ASlowClientFloodLeavesOtherClientsServed) {
  Start({{"MaxConnectionsPerClient", "30"}, {"RequestDeadlineSeconds", "600"}});
  std::vector<std::unique_ptr<Connection>> flood;
  for (int i = 0; i < 30; ++i) {
    flood.push_back(std::make_unique<Connection>("127.0.0.3", port_));
    ASSERT_TRUE(flood.back()->Send("GET /Check_Connection HTTP/1.1\r\nX-Slow: "));
  }
  Connection extra("127.0.0.3", port_);
  extra.Send("GET /Check_Connection HTTP/1.1\r\n");
  EXPECT_EQ(extra.Receive(), "") << "the 31st connection of one address is closed";
  EXPECT_TRUE(extra.ClosedByServer());

  for (int round = 0; round < 3; ++round) {
    for (auto& slow : flood) ASSERT_TRUE(slow->Send("x"));
    EXPECT_EQ(Body(Request("127.0.0.1", kPlainRequest)), "OK:");
  }
  for (auto& slow : flood) EXPECT_FALSE(slow->ClosedByServer()) << "the flood was still there while others were served";
}

// The deadline counts from accept to the whole request: a client that keeps
// sending a byte now and then, never silent long enough for a timeout of
// silence, is cut off all the same. A command that runs longer than the
// deadline is not: its time is its own.
TEST_F(CommandPortTest, ARequestNotCompleteByTheDeadlineIsCutOff) {
  Start({{"RequestDeadlineSeconds", "2"}});
  Connection trickle("127.0.0.4", port_);
  ASSERT_TRUE(trickle.Send("GET /Check_Connection HTTP/1.1\r\n"));
  const bool cut = WaitUntil(
      [&] {
        trickle.Send("X-A: b\r\n");
        std::this_thread::sleep_for(200ms);
        return trickle.ClosedByServer();
      },
      30s);
  EXPECT_TRUE(cut);
  EXPECT_EQ(Body(Request("127.0.0.4", kPlainRequest)), "OK:") << "the address itself is not shut out";
}

TEST_F(CommandPortTest, OversizedHeadersAreRefusedAndTheirMemoryIsReturned) {
  Start({});
  std::string manyFields = "GET /Check_Connection HTTP/1.1\r\nHost: vardbro\r\n";
  for (int i = 0; i < 100; ++i) manyFields += "X-Field-" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(StatusLine(Request("127.0.0.1", manyFields + "Connection: close\r\n\r\n")),
            "HTTP/1.1 431 Request Header Fields Too Large");
  const std::string large =
      Request("127.0.0.1", "GET /Check_Connection HTTP/1.1\r\nX-Large: " + std::string(40 * 1024, 'a') + "\r\n\r\n");
  EXPECT_EQ(StatusLine(large), "HTTP/1.1 431 Request Header Fields Too Large");

  // Megabytes of header from several clients at once; what the server took
  // in for them is gone when they are.
  const long before = ResidentKiB(program_->Pid());
  std::vector<std::thread> senders;
  for (int i = 0; i < 16; ++i) {
    senders.emplace_back([this] {
      Connection connection("127.0.0.6", port_);
      std::string header = "GET /Check_Connection HTTP/1.1\r\nX-Fill: ";
      connection.Send(header);
      const std::string chunk(64 * 1024, 'f');
      for (int sent = 0; sent < 64 && connection.Send(chunk); ++sent) {
      }
      connection.Receive(5s);
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(Body(Request("127.0.0.1", kPlainRequest)), "OK:");
  const long after = ResidentKiB(program_->Pid());
  EXPECT_LT(after - before, 16 * 1024) << before << " KiB before, " << after << " KiB after 64 MiB of headers";
}

}  // namespace
}  // namespace vardbro
