// The status page of the real program, with its practice database on
// PostgreSQL and the agency simulator, read over HTTP and in a real browser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>

#include "support/free_port.h"
#include "support/installation.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::InstallationSuite;
using ::testing::MatchesRegex;

// Chromium is looked for only at this fixed path; when it is absent, RunChromium records a test
// failure and returns an empty string instead of searching elsewhere.
constexpr const char* kChromium = "/usr/bin/chromium";
// The organisation number of the second organisation, whose database does not answer; the browser
// test expects it on the page and as the label of its database_up and certificate_expiry_days
// series.
constexpr const char* kAwayOrganisation = "559900-0011";

// One installation is started for the whole suite and shared by every test, so whatever a test
// adds to it stays for the tests that follow unless that test removes it again.
class StatusPageTest : public InstallationSuite {
 protected:
  // No scheduled fetch runs beside the tests: a scrape counts only what a
  // test did.
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 5, .environment = {}, .schedulerIdle = true}); }

  // Each call opens a new client on the status port, and the read timeout is 30 seconds. The
  // Result is false when no answer came, so callers check it before they read status or body.
  static httplib::Result Get(const std::string& path) {
    httplib::Client client("127.0.0.1", sharedInstallation->StatusPort());
    client.set_read_timeout(30, 0);
    return client.Get(path);
  }

  // The trailing slash makes this the page itself; the browser test passes it to Chromium as the
  // address to load.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(sharedInstallation->StatusPort()) + "/"; }

  // A second organisation whose database is on a server that does not
  // answer, with a certificate in the store that ends in ten days.
  void AddAwayOrganisationWithCertificateNearItsEnd() {
    testing::TestCertificateAuthority authority("Testklinikernas CA");
    testing::CertificateRequest request;
    request.commonName = "Tandvården Norrgläntan";
    // The certificate's serial bytes are 12 34 56, and the setting below names the certificate as
    // "563412", so the program has to match the serial with its byte order reversed.
    request.serialDer = std::string("\x12\x34\x56", 3);  // "563412" as the clinics write serials
    // Ten days plus one hour from now: the hour keeps the remaining time above ten whole days
    // while the test runs, so the page shows "10 dagar kvar" and the metric shows 10.
    request.notAfter = std::chrono::system_clock::now() + 10 * 24h + 1h;
    const auto store = std::filesystem::path(sharedInstallation->ReadSetting("\\Tanden", "CertificateRoot")) / "MY";
    testing::WriteFile(store / "norrglantan.pem", authority.Issue(request).Pem());
    std::filesystem::permissions(store / "norrglantan.pem", std::filesystem::perms::owner_read);

    // The port is free, so nothing listens on it and every connection to this database fails; the
    // test expects "nås inte" and database_up 0 for it.
    const std::string away =
        "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(testing::FreeTcpPort()) +
        ";Database=norrglantan;Uid=vardbro;Pwd=;";
    // These three settings under OrgNr2 tie the organisation number, the serial of its default
    // certificate and its database connection together as one organisation.
    sharedInstallation->WriteSetting("\\Organisation\\OrgNr2", "OrganisationsNr", kAwayOrganisation);
    sharedInstallation->WriteSetting("\\Organisation\\OrgNr2\\Certifikat", "DefaultFKCertificate", "563412");
    sharedInstallation->WriteSetting("\\Organisation\\OrgNr2\\DataProvider", "ConnectionString", away);
  }

  // An answer kept and left for an operator after its tenth failed attempt.
  void KeepAFailedAnswer() {
    // STATUS 'F' with FORSOK 10 is the case the page words as "misslyckades för många gånger". The
    // <4711> in the message checks that the page escapes it as &lt;4711&gt;, and the fixed
    // MOTTAGEN time is expected verbatim in the table row.
    sharedInstallation->Execute(
        "INSERT INTO FKSVAR (SVARNR, MOTTAGEN, ORGNR, KLINIKID, REQUESTID, SVARSTYP, STATUS, FORSOK, MEDDELANDE, SVAR) "
        "VALUES (9001, '2026-12-14 07:45:00', '556677-8899', '123456', 'rid-9001', 'SubmitClaimResponse.v4', 'F', 10, "
        "'Kundkorgen <4711> finns inte', '<svar/>')");
  }

  // Chromium, headless, on a profile of its own; stdout is what it printed.
  std::string RunChromium(const std::vector<std::string>& arguments) {
    if (!std::filesystem::exists(kChromium)) {
      ADD_FAILURE() << kChromium << " is missing: scripts/setup installs the package chromium";
      return "";
    }
    // The profile folder lives only for this call; HOME and --user-data-dir both point into it, so
    // nothing Chromium writes remains after the call or leaks into another run.
    testing::TempDir profile;
    std::vector<std::string> all = {"--headless",
                                    "--no-sandbox",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + (profile / "user-data").string()};
    // The caller's arguments come after the fixed flags, so the page address passed last stays the
    // final argument.
    all.insert(all.end(), arguments.begin(), arguments.end());
    testing::Program chromium(kChromium, all, {{"HOME", profile.Path().string()}}, profile.Path());
    // EXPECT rather than ASSERT, so a failed or slow run is reported and whatever Chromium printed
    // is still returned to the caller.
    const std::optional<int> code = chromium.WaitForExit(120s);
    EXPECT_EQ(code, 0) << chromium.Stderr();
    return chromium.Stdout();
  }
};

TEST_F(StatusPageTest, ThePageIsServedFromTheStartAndShowsTheProgram) {
  const auto page = Get("/");
  ASSERT_TRUE(page) << httplib::to_string(page.error());
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_THAT(page->get_header_value("Content-Security-Policy"), HasSubstr("default-src 'none'; style-src 'sha256-"));
  // MatchesRegex must match the whole body, hence the .* at both ends; there are two spaces before
  // "version".
  EXPECT_THAT(page->body, MatchesRegex(".*<h1>Norvida Vardbro  version: [0-9][0-9.]*</h1>.*"));
  EXPECT_THAT(page->body, HasSubstr("<th>Vardbro aktiv</th><td><span class=\"badge ok\">ikryssad</span>"));
  EXPECT_THAT(page->body, HasSubstr("<td>Started as an &quot;Application&quot;</td>"));
  EXPECT_THAT(page->body, HasSubstr("<td>556677-8899</td><td class=\"ok\">nås</td>"));
  EXPECT_THAT(page->body,
              HasSubstr("Folktandvården Solgläntan <span class=\"muted\">(klinik 1, klinik-id hos FK 123456)"));

  const auto metrics = Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_EQ(metrics->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  // A leading newline makes each sample match only at the start of a line, never as the tail of a
  // longer series name; samples that end in a newline also pin the exact value.
  for (const char* sample :
       {"\nvardbro_database_up{organisation=\"556677-8899\"} 1\n",
        "\nvardbro_answers_pending{organisation=\"556677-8899\"} 0\n",
        "\nvardbro_answers_failed{organisation=\"556677-8899\"} 0\n",
        "\nvardbro_certificate_expiry_days{organisation=", "\nvardbro_process_resident_memory_bytes ",
        "\nvardbro_uptime_seconds ", "# TYPE vardbro_commands_total counter"}) {
    EXPECT_THAT(metrics->body, HasSubstr(sample));
  }
}

// One series' value in a scrape; 0 when it is not there (a counter never
// counted).
double Sample(const std::string& scrape, const std::string& series) {
  // The leading newline and trailing space match only the full series name with its labels. For
  // example, for "\nx{a=\"b\"} 3\n" and series x{a="b"}, stod reads "3\n…", stops at the newline
  // and returns 3.
  const std::string line = "\n" + series + " ";
  const size_t at = scrape.find(line);
  return at == std::string::npos ? 0 : std::stod(scrape.substr(at + line.size()));
}

// The suite starts the scheduler idle, so between the two scrapes only the commands sent here
// change the counters.
TEST_F(StatusPageTest, AScrapeCountsExactlyWhatWasDoneSinceThePreviousOne) {
  const auto before = Get("/metrics");
  ASSERT_TRUE(before);
  for (int i = 0; i < 3; ++i) EXPECT_THAT(sharedInstallation->Send("Get_Version"), MatchesRegex("OK:.+"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(sharedInstallation->Send("Check_Connection"), "OK:");
  EXPECT_THAT(sharedInstallation->Send("No_Such_Command"), HasSubstr("ERROR: Unknown command"));
  EXPECT_THAT(sharedInstallation->Send(sharedInstallation->ClinicCommand(
                  "Timer_FetchAllMessages",
                  {{"requestid", "00000000-0000-0000-0000-000000000000"}, {"user_id", "19121212-1212"}})),
              MatchesRegex("OK:.*"));
  const auto after = Get("/metrics");
  ASSERT_TRUE(after);

  // Rows expecting 0 check that nothing else was counted: no failed fetch command, no full fetch
  // run, and no failed database connection.
  const struct {
    const char* series;
    double added;
  } kExpected[] = {
      {"vardbro_commands_total{command=\"Get_Version\",outcome=\"ok\"}", 3},
      {"vardbro_command_duration_seconds_count{command=\"Get_Version\"}", 3},
      {"vardbro_commands_total{command=\"Check_Connection\",outcome=\"ok\"}", 2},
      {"vardbro_commands_total{command=\"unknown\",outcome=\"error\"}", 1},
      {"vardbro_commands_total{command=\"Timer_FetchAllMessages\",outcome=\"ok\"}", 1},
      {"vardbro_commands_total{command=\"Timer_FetchAllMessages\",outcome=\"error\"}", 0},
      {"vardbro_fk_exchanges_total{operation=\"FK_TV_GetMessage\",outcome=\"ok\"}", 1},
      {"vardbro_fk_exchange_duration_seconds_count{operation=\"FK_TV_GetMessage\"}", 1},
      {"vardbro_fetch_runs_total{mode=\"command\",outcome=\"ok\"}", 1},
      {"vardbro_fetch_runs_total{mode=\"full\",outcome=\"ok\"}", 0},
      {"vardbro_database_connect_failures_total", 0},
  };
  // Only the difference between the two scrapes is compared, so counts left by earlier tests on
  // the shared installation cancel out.
  for (const auto& expected : kExpected) {
    EXPECT_EQ(Sample(after->body, expected.series) - Sample(before->body, expected.series), expected.added)
        << expected.series;
  }
  // Nothing a client sent became a label.
  EXPECT_THAT(after->body, ::testing::Not(HasSubstr("No_Such_Command")));
  EXPECT_THAT(after->body, ::testing::Not(HasSubstr("19121212")));
}

// What an operator looks at when something is wrong: a kept answer that
// failed, a certificate near its end and a database that does not answer,
// as a browser shows them. The picture is kept for a look.
TEST_F(StatusPageTest, ABrowserShowsWhatNeedsAnOperator) {
  AddAwayOrganisationWithCertificateNearItsEnd();
  KeepAFailedAnswer();

  // --dump-dom prints the document as the browser built it after loading the page.
  const std::string dom = RunChromium({"--dump-dom", Url()});
  EXPECT_THAT(dom, HasSubstr("<h1>Norvida Vardbro  version: "));
  EXPECT_THAT(dom, HasSubstr("<td>556677-8899</td><td>9001</td><td>2026-12-14 07:45:00</td>"
                             "<td>Folktandvården Solgläntan (123456)</td><td>SubmitClaimResponse.v4</td>"
                             "<td>misslyckades för många gånger</td><td>10</td>"
                             "<td>Kundkorgen &lt;4711&gt; finns inte</td>"));
  // Of the kept answers, none is waiting to be read and one was handed to an operator, the row
  // added by KeepAFailedAnswer.
  EXPECT_THAT(dom, HasSubstr("<td class=\"bad\">0 ej inlästa<br>1 lämnade till en operatör</td>"));
  EXPECT_THAT(dom, HasSubstr("<td>559900-0011</td><td class=\"bad\">nås inte<br>"));
  EXPECT_THAT(dom, HasSubstr("<td class=\"bad\"><span class=\"cert-state\">10 dagar kvar</span>"));
  EXPECT_THAT(dom, HasSubstr("serienummer 563412"));

  const auto metrics = Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_THAT(metrics->body, HasSubstr("\nvardbro_answers_failed{organisation=\"556677-8899\"} 1\n"));
  EXPECT_THAT(metrics->body, HasSubstr("\nvardbro_database_up{organisation=\"559900-0011\"} 0\n"));
  EXPECT_THAT(metrics->body, HasSubstr("\nvardbro_certificate_expiry_days{organisation=\"559900-0011\"} 10\n"));

  const std::filesystem::path artifacts = VARDBRO_TEST_ARTIFACTS;
  std::filesystem::create_directories(artifacts);
  const std::filesystem::path picture = artifacts / "status-page.png";
  // Removing any earlier picture first means the exists check proves that this run wrote it.
  std::filesystem::remove(picture);
  RunChromium({"--screenshot=" + picture.string(), "--window-size=1280,1600", Url()});
  EXPECT_TRUE(std::filesystem::exists(picture));
  // The size bound of 10000 bytes rejects an empty or tiny file.
  EXPECT_GT(std::filesystem::exists(picture) ? std::filesystem::file_size(picture) : 0, 10000u);

  // Only the kept answer is removed, so later tests again see 0 failed answers; the second
  // organisation and its certificate stay in the shared installation.
  sharedInstallation->Execute("DELETE FROM FKSVAR WHERE SVARNR = 9001");
}

}  // namespace
}  // namespace vardbro
