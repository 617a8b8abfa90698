/*
 * Runs a real StatusServer on a free loopback port and talks to it with an HTTP client. SetUp
 * writes that port into the settings, and each test calls Open itself after writing any other
 * settings it needs. The gather callback counts its calls, so tests can check how many requests
 * actually read a snapshot. The cases cover headers and bodies, method and path refusals, browser
 * requests, AllowedClients filtering and bad values, a disabled or occupied port, and unusable
 * settings.
 */
#include "program/status/status_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include "host/registry/settings.h"
#include "program/status/status_page.h"
#include "support/free_port.h"
#include "support/test_module.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;

class StatusServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before each test so that Open, called later in the test, reads this port unless the
    // test overwrites it.
    port_ = testing::FreeTcpPort();
    WriteSetting("\\Status", "Port", std::to_string(port_));
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    return client;
  }

  // A message holding a script tag lets the served page be checked for escaping as well as
  // content.
  StatusSnapshot Snapshot() {
    ++gathered_;
    StatusSnapshot snapshot;
    snapshot.caption = "Norvida Vardbro  version: 4.26.0";
    snapshot.active = true;
    snapshot.messages = {"<script>alert(1)</script>"};
    return snapshot;
  }

  int port_ = 0;
  std::atomic<int> gathered_{0};
  testing::TestModule installation_;
  ServiceModule& module_{installation_.Create()};
  // Declared after installation_ and module_, because members are initialised in declaration order
  // and the server needs module_'s reporting.
  StatusServer server_{module_.Reporting(), [this] { return Snapshot(); }};
};

TEST_F(StatusServerTest, ServesThePageAndTheMetricsWithTheirHeaders) {
  server_.Open();
  ASSERT_TRUE(server_.IsListening()) << installation_.Log("GeneralError_");
  auto client = Client();

  const auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), StatusPageSecurityPolicy());
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  EXPECT_THAT(page->body, HasSubstr("<h1>Norvida Vardbro  version: 4.26.0</h1>"));
  EXPECT_THAT(page->body, HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;"));

  const auto metrics = client.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_EQ(metrics->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(metrics->get_header_value("Cache-Control"), "no-store");
  EXPECT_THAT(metrics->body, HasSubstr("# TYPE vardbro_commands_total counter\n"));
  // The snapshot leaves uptime at its default, so the metric reads 0.
  EXPECT_THAT(metrics->body, HasSubstr("\nvardbro_uptime_seconds 0\n"));

  const auto head = client.Head("/");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(head->body.empty());
  // Each request reads the program afresh: a reload shows the news.
  EXPECT_EQ(gathered_.load(), 3);
}

TEST_F(StatusServerTest, OnlyReadingIsServedAndOnlyItsTwoPaths) {
  server_.Open();
  auto client = Client();
  struct Case {
    const char* method;
    const char* path;
    int status;
  } cases[] = {{"POST", "/", 405},        {"PUT", "/metrics", 405},   {"DELETE", "/", 405},   {"GET", "/nope", 404},
               {"GET", "/metrics/", 404}, {"GET", "/%6Detrics", 404}, {"HEAD", "/admin", 404}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    const auto result = client.send(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff");
    if (c.status == 405) {
      EXPECT_EQ(result->get_header_value("Allow"), "GET, HEAD");
    }
  }
  // Refusals happen before Answer gathers, so the counter stays at zero.
  EXPECT_EQ(gathered_.load(), 0) << "nothing was read for a refused request";

  // A 9000-character path is answered with 414.
  const auto tooLong = client.Get("/" + std::string(9000, 'x'));
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 414);
}

// The command port turns web browsers away; the status page is made for them.
TEST_F(StatusServerTest, ABrowsersRequestIsServed) {
  server_.Open();
  auto client = Client();
  const auto page = client.Get(
      "/", {{"Origin", "http://127.0.0.1:8081"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Site", "none"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(installation_.Log("GeneralError_"), "");
}

TEST_F(StatusServerTest, AClientOutsideAllowedClientsIsRefusedAtAcceptAndLoggedOnce) {
  WriteSetting("\\Port", "AllowedClients", "127.0.0.2");
  server_.Open();
  ASSERT_TRUE(server_.IsListening());
  // The connection is refused, so the client gets no response; two attempts check that only one
  // log line is written.
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_FALSE(Client().Get("/"));
  EXPECT_EQ(gathered_.load(), 0);
  const std::string log = installation_.Log("GeneralError_");
  const std::string refusal =
      "Status page: refused a connection, since \\Port AllowedClients does not name it, from 127.0.0.1 (logged once "
      "an hour for each address)";
  ASSERT_NE(log.find(refusal), std::string::npos) << log;
  EXPECT_EQ(log.find(refusal, log.find(refusal) + 1), std::string::npos) << "logged once: " << log;
}

TEST_F(StatusServerTest, AnUnusableAllowedClientsValueLetsOnlyThisComputerIn) {
  // One unparsable entry makes the whole value unusable, and the fallback still lets the loopback
  // client read the page.
  WriteSetting("\\Port", "AllowedClients", "10.0.0.0/8, reception-pc");
  server_.Open();
  const auto page = Client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(installation_.Log("GeneralError_"),
              HasSubstr("Status page: \\Port AllowedClients \"10.0.0.0/8, reception-pc\" is unusable: \"reception-pc\" "
                        "is no IP address or CIDR block; only this computer may read the status page until it is "
                        "corrected"));
}

TEST_F(StatusServerTest, PortZeroTurnsThePageOffAndAPortInUseIsReported) {
  // After this Open, running_ stays empty, so the second Open below is not refused as already
  // open.
  WriteSetting("\\Status", "Port", "0");
  server_.Open();
  EXPECT_FALSE(server_.IsListening());
  EXPECT_FALSE(Client().Get("/"));

  WriteSetting("\\Status", "Port", std::to_string(port_));
  httplib::Server squatter;
  // While this server holds the port, Open must fail and log the port number instead of throwing.
  ASSERT_TRUE(squatter.bind_to_port("127.0.0.1", port_));
  server_.Open();
  EXPECT_FALSE(server_.IsListening());
  EXPECT_THAT(installation_.Log("GeneralError_"),
              HasSubstr("Error Can not start the status page; port " + std::to_string(port_)));
}

TEST_F(StatusServerTest, AnUnusablePortIsReportedAndTheDefaultTried) {
  // The unusable port falls back to 8081, but the bind address is no IP address, so the start
  // still fails and both problems are logged.
  WriteSetting("\\Status", "Port", "eighty");
  WriteSetting("\\Status", "BindAddress", "status-server");
  server_.Open();
  EXPECT_FALSE(server_.IsListening());
  const std::string log = installation_.Log("GeneralError_");
  EXPECT_THAT(log,
              HasSubstr("Status page: \\Status Port \"eighty\" is no TCP port from 0 (off) to 65535; 8081 is used"));
  EXPECT_THAT(log, HasSubstr("Error Can not start the status page; \\Status BindAddress \"status-server\" is no IP "
                             "address"));
}

}  // namespace
}  // namespace vardbro
