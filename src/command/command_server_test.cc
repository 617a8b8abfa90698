/*
 * Drives a CommandServer over real loopback HTTP with httplib clients. Each test writes \Port
 * settings, registers handlers for the operations it needs, starts the server, then checks
 * replies, status codes, headers and the events and error log that the test module records. The
 * fixture builds module, cipher, handlers, dispatcher and server in member order, so the server
 * comes last and is destroyed first, and TearDown stops it before that. SetUp gives every test a
 * fresh port as TcpIPPort, which the server reads when it opens.
 */
#include "command/command_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "host/registry/settings.h"
#include "support/test_module.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;

// A port nobody listens on right now.
int FreePort() {
  // Binding to port 0 (sin_port stays zero from the value-initialised address) lets the kernel
  // pick an unused port. getsockname reads that port back, and closing the socket leaves the
  // number for the server to take.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class CommandServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreePort();
    // This is written before any StartHttpServer, because the server reads the port only when it
    // opens.
    WriteSetting("\\Port", "TcpIPPort", std::to_string(port_));
  }
  void TearDown() override { server_.StopHttpServer(); }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    // Thirty seconds is far above the 2.5 s command and the worker wait below, so a slow reply is
    // not taken for a failed request.
    client.set_read_timeout(30, 0);
    return client;
  }

  int port_ = 0;
  testing::TestModule installation_;
  ServiceModule& module_{installation_.Create()};
  CommandCipher cipher_{DefaultCommandKey()};
  CommandHandlers handlers_;
  CommandDispatcher dispatcher_{module_, cipher_, handlers_};
  CommandServer server_{module_, dispatcher_};
};

TEST_F(CommandServerTest, RepliesArePlainIso88591TextWithStatus200ForGetPostAndHead) {
  handlers_.Register(Operation::ReverseClaim, [](CommandRequest& request) {
    return Reply::Ok("på " + request.document);  // the document as the dispatcher got it
  });
  server_.StartHttpServer();
  ASSERT_TRUE(server_.IsListening());
  // Opening records an event that names the port just read.
  EXPECT_EQ(installation_.Events().Events().back().text, "HTTPServer started on port " + std::to_string(port_));

  auto client = Client();
  const auto get = client.Get("/Check_Connection");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  // The dispatcher answers Check_Connection itself with a bare "OK:", three bytes, as
  // Content-Length confirms.
  EXPECT_EQ(get->body, "OK:");
  EXPECT_EQ(get->get_header_value("Content-Type"), "text/plain; charset=ISO-8859-1");
  EXPECT_EQ(get->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(get->get_header_value("Content-Length"), "3");

  // "%F6" is no UTF-8, so it is read as Windows-1252 "ö"; the reply's "å"
  // and "ö" go out as single ISO-8859-1 bytes.
  const auto latin = client.Get("/Reverse_Claim,namn=J%F6rgen");
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->body, "OK:p\xE5 /Reverse_Claim,namn=J\xF6rgen");
  // The UTF-8 form %C3%B6 yields the same "ö", and the query after "?" is dropped, so this reply
  // equals the one above byte for byte.
  const auto utf8 = client.Get("/Reverse_Claim,namn=J%C3%B6rgen?ignored=1");
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8->body, "OK:p\xE5 /Reverse_Claim,namn=J\xF6rgen");

  const auto post = client.Post("/Get_FKRelease", "", "text/plain");
  ASSERT_TRUE(post);
  // The reply carries the module's release; the test expects the test module's value, 5.
  EXPECT_EQ(post->body, "OK:5");

  const auto head = client.Head("/Check_Connection");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // HEAD keeps status 200 but sends no body.
  EXPECT_TRUE(head->body.empty());

  // The 9000 characters plus the command name exceed the 8 KiB (8192) path limit, so 414 comes
  // back before the dispatcher is reached.
  const auto huge = client.Get("/Check_Connection," + std::string(9000, 'x'));
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->status, 414);
}

TEST_F(CommandServerTest, APortInUseIsReportedAndTheServerStaysClosed) {
  httplib::Server squatter;
  // The squatter holds the port on all interfaces, so the server's bind fails, nothing listens and
  // the failure goes to the GeneralError_ log.
  ASSERT_TRUE(squatter.bind_to_port("0.0.0.0", port_));
  server_.StartHttpServer();
  EXPECT_FALSE(server_.IsListening());
  EXPECT_NE(installation_.Log("GeneralError_").find("Error Can not start HTTPServer; port " + std::to_string(port_)),
            std::string::npos);
}

TEST_F(CommandServerTest, BindAddressChoosesTheInterfaceAndAnUnusableOneKeepsThePortClosed) {
  struct Case {
    const char* bindAddress;
    const char* error;  // empty: the server opens
  };
  // An empty error means the server must open. Blanks around an address are accepted. A host name
  // is refused before binding. An address that no local interface holds fails at bind with the
  // system's own text.
  const Case cases[] = {
      {"127.0.0.1", ""},
      {" 127.0.0.1 ", ""},
      {"::1", ""},
      {"clinic-server", "Error Can not start HTTPServer; \\Port BindAddress \"clinic-server\" is no IP address"},
      {"203.0.113.9", "cannot be opened on 203.0.113.9 (Cannot assign requested address)"},
  };
  for (const Case& c : cases) {
    WriteSetting("\\Port", "BindAddress", c.bindAddress);
    server_.StartHttpServer();
    EXPECT_EQ(server_.IsListening(), std::string(c.error).empty()) << c.bindAddress;
    // A failed case leaves nothing open to stop, and the next start reads BindAddress again.
    if (c.error[0] != '\0') {
      EXPECT_NE(installation_.Log("GeneralError_").find(c.error), std::string::npos)
          << installation_.Log("GeneralError_");
      continue;
    }
    // An address with a colon is IPv6, so the client connects to ::1 to match the server's family.
    httplib::Client client(std::string(c.bindAddress).find(':') == std::string::npos ? "127.0.0.1" : "::1", port_);
    const auto reply = client.Get("/Check_Connection");
    ASSERT_TRUE(reply) << c.bindAddress;
    EXPECT_EQ(reply->body, "OK:");
    // Stopping frees the same port for the next case.
    server_.StopHttpServer();
  }
}

// The deadline bounds the arrival of a request, not the command: a command
// that runs longer still gets its reply.
TEST_F(CommandServerTest, ACommandLongerThanTheRequestDeadlineIsAnswered) {
  // The deadline is 1 s and the handler sleeps 2.5 s. The request arrives well within the
  // deadline; only the command outlasts it.
  WriteSetting("\\Port", "RequestDeadlineSeconds", "1");
  handlers_.Register(Operation::Roundtrip, [](CommandRequest&) {
    std::this_thread::sleep_for(2500ms);
    return Reply::Ok("late");
  });
  server_.StartHttpServer();
  const auto reply = Client().Get("/Roundtrip");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "OK:late");
}

TEST_F(CommandServerTest, UnusableLimitsAreReportedAndTheirDefaultsHold) {
  // "lots" is no number and "0" is below the range 1 to 3600, so the defaults 32 and 10 must take
  // their place.
  WriteSetting("\\Port", "MaxConnectionsPerClient", "lots");
  WriteSetting("\\Port", "RequestDeadlineSeconds", "0");
  server_.StartHttpServer();
  // Unusable limits are logged but do not keep the port closed.
  ASSERT_TRUE(server_.IsListening());
  const std::string log = installation_.Log("GeneralError_");
  EXPECT_NE(log.find("Command port: \\Port MaxConnectionsPerClient \"lots\" is no whole number from 1 to 256; 32 is "
                     "used"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Command port: \\Port RequestDeadlineSeconds \"0\" is no whole number from 1 to 3600; 10 is "
                     "used"),
            std::string::npos)
      << log;
  const auto reply = Client().Get("/Check_Connection");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "OK:");
}

TEST_F(CommandServerTest, StoppingClosesThePortAndStartingReadsThePortAgain) {
  server_.StartHttpServer();
  ASSERT_TRUE(Client().Get("/Check_Connection"));
  server_.StopHttpServer();
  EXPECT_FALSE(server_.IsListening());
  EXPECT_EQ(installation_.Events().Events().back().text, "HTTPServer stopped!");
  // Once stopped, nothing accepts the connection, so Get yields no result.
  EXPECT_FALSE(Client().Get("/Check_Connection"));

  const int newPort = FreePort();
  WriteSetting("\\Port", "TcpIPPort", std::to_string(newPort));
  server_.StartHttpServer();
  // Port() reports the number read at this start, not the earlier one.
  EXPECT_EQ(server_.Port(), newPort);
  httplib::Client client("127.0.0.1", newPort);
  const auto reply = client.Get("/Check_Connection");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "OK:");
}

// Twenty commands are served at once; the twenty-first waits for a free
// worker and is then served.
TEST_F(CommandServerTest, TwentyAtOnceAndTheNextWaitsItsTurn) {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int mostAtOnce = 0;
  bool release = false;
  // Each handler holds its worker until release is set. So running counts the occupied workers,
  // and mostAtOnce keeps the peak.
  handlers_.Register(Operation::Roundtrip, [&](CommandRequest& request) {
    std::unique_lock lock(mutex);
    mostAtOnce = std::max(mostAtOnce, ++running);
    changed.notify_all();
    // Waiting releases the mutex, so the other workers can enter and be counted.
    changed.wait(lock, [&] { return release; });
    --running;
    return Reply::Ok(request.context.organisationNumber);
  });
  server_.StartHttpServer();

  std::vector<std::string> replies(CommandServer::kMaxConnections + 1);
  std::vector<std::thread> clients;
  // There are twenty-one clients, one more than there are workers.
  for (size_t i = 0; i < replies.size(); ++i) {
    clients.emplace_back([&, i] {
      auto client = Client();
      if (auto reply = client.Get("/Roundtrip,orgnr=" + std::to_string(i))) replies[i] = reply->body;
    });
  }
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return running == int(CommandServer::kMaxConnections); }));
  }
  std::this_thread::sleep_for(300ms);  // give a 21st worker the chance to exist, if one wrongly did
  {
    std::lock_guard lock(mutex);
    // Still exactly twenty after the pause, so the twenty-first request is waiting in the queue,
    // not running.
    EXPECT_EQ(running, int(CommandServer::kMaxConnections));
    // Release is set under the lock, so no worker can miss it between testing the predicate and
    // starting to wait.
    release = true;
  }
  changed.notify_all();
  for (auto& client : clients) client.join();
  EXPECT_EQ(mostAtOnce, int(CommandServer::kMaxConnections));
  // orgnr=i becomes the organisation number, so each reply returning its own i shows every request
  // got its own answer, the queued one included.
  for (size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i], "OK:" + std::to_string(i));
}

TEST_F(CommandServerTest, ConcurrentCommandsKeepTheirOwnOrganisation) {
  std::atomic<int> arrived{0};
  // Each handler spins until both have arrived, so the two commands run at the same time. Numbers
  // mixed between contexts would show up as wrong replies.
  handlers_.Register(Operation::SubmitClaimKundkorg, [&](CommandRequest& request) {
    ++arrived;
    while (arrived < 2) std::this_thread::sleep_for(1ms);  // both commands are in flight now
    return Reply::Ok(request.context.organisationNumber);
  });
  server_.StartHttpServer();
  std::string first, second;
  const auto send = [this](const std::string& path, std::string& body) {
    if (auto reply = Client().Get(path)) body = reply->body;
  };
  std::thread a([&] { send("/Submit_Claim_Kundkorg,orgnr=111", first); });
  std::thread b([&] { send("/Submit_Claim_Kundkorg,orgnr=222", second); });
  a.join();
  b.join();
  EXPECT_EQ(first, "OK:111");
  EXPECT_EQ(second, "OK:222");
}

}  // namespace
}  // namespace vardbro
