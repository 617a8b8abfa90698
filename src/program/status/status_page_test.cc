/*
 * Tests the HTML status page built from a hand-made StatusSnapshot by checking fixed substrings of
 * the output. Every test starts from Snapshot(), one active program with one reachable slot, and
 * changes only what it examines. The tests cover the header cells, escaping of hostile or
 * non-UTF-8 text, the Content-Security-Policy hash against the page's own style block, certificate
 * colouring by days left, database and kept-answer rows, and the last fetch, exchange and update
 * check. All times are taken relative to kNow, so the expected text follows from fixed offsets.
 */
#include "program/status/status_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <chrono>

#include "program/status/certificate_health.h"
#include "util/base64.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Every expected date and duration below is computed from this instant; for example kNow - 5min
// must appear as 09:25:00.
const TimePoint kNow = FromLocal(LocalDateTime{2026, 12, 14, 9, 30, 0});

// One slot whose database is reachable, lists one clinic, and whose certificate has 200 days left,
// so by default the slot renders in its good state.
SlotStatus ReachableSlot() {
  SlotStatus slot;
  slot.number = 1;
  slot.orgnr = "556677-8899";
  slot.namesDatabase = true;
  slot.database.reachable = true;
  slot.database.clinics = {{1, "Folktandvården Solgläntan", "123456"}};
  // 200 days is well past any reminder setting the tests use, so by default the certificate cell
  // is "ok".
  slot.certificate = {"0A1B", kNow + 200 * 24h, "CN=Solgläntan"};
  return slot;
}

// The baseline snapshot that each test copies and then changes in only the fields it checks.
StatusSnapshot Snapshot() {
  StatusSnapshot snapshot;
  snapshot.takenAt = kNow;
  snapshot.caption = "Norvida Vardbro  version: 4.26.0";
  snapshot.runMode = "Started as a \"Service\"";
  snapshot.environment = "\"SKARP\"";
  snapshot.endpoint = "https://tanden.test/ws";
  snapshot.active = true;
  // 90061 s is 86400 + 3600 + 60 + 1, so the page must show "1 d 01:01:01".
  snapshot.uptime = Seconds(90061);
  snapshot.slots = {ReachableSlot()};
  return snapshot;
}

// The text of the element whose opening tag starts with `openingTag`, up to
// the first `closingTag` after it.
std::string Element(const std::string& html, const std::string& openingTag, const std::string& closingTag) {
  // An opening tag that does not occur gives an empty string, so a HasSubstr on the result then
  // fails instead of matching text from elsewhere in the page.
  const size_t start = html.find(openingTag);
  if (start == std::string::npos) return "";
  return html.substr(start, html.find(closingTag, start) + closingTag.size() - start);
}

// The header table shows caption, active flag, run mode, endpoint, uptime and snapshot time, with
// the quotes in runMode escaped to &quot;.
TEST(StatusPageTest, ShowsTheProgramAsTheWindowDoes) {
  const std::string html = RenderStatusPage(Snapshot());
  EXPECT_THAT(html, HasSubstr("<h1>Norvida Vardbro  version: 4.26.0</h1>"));
  EXPECT_THAT(html, HasSubstr("<tr><th>Vardbro aktiv</th><td><span class=\"badge ok\">ikryssad</span></td></tr>"));
  EXPECT_THAT(html, HasSubstr("<td>Started as a &quot;Service&quot;</td>"));
  EXPECT_THAT(html, HasSubstr("<td>https://tanden.test/ws</td>"));
  EXPECT_THAT(html, HasSubstr("<td>1 d 01:01:01</td>"));
  EXPECT_THAT(html, HasSubstr("<td>2026-12-14 09:30:00</td>"));
  EXPECT_THAT(html, HasSubstr("Folktandvården Solgläntan <span class=\"muted\">(klinik 1, klinik-id hos FK 123456)"));

  // Only the active flag changes, so the badge class switches from ok to bad while the row keeps
  // the same structure.
  StatusSnapshot inactive = Snapshot();
  inactive.active = false;
  EXPECT_THAT(RenderStatusPage(inactive),
              HasSubstr("<th>Vardbro aktiv</th><td><span class=\"badge bad\">inte ikryssad"));
}

TEST(StatusPageTest, AHostileMessageLineIsShownAsTextAndThePageHasNoScript) {
  StatusSnapshot snapshot = Snapshot();
  // The literal "&amp;" must come out as "&amp;amp;": ampersands are always escaped and existing
  // entities are not recognised.
  snapshot.messages = {"12:00:01 Check_Patient,orgnr=</li><script>alert('x')</script>&amp;\"<img src=x>",
                       std::string("Svar fr\xE5n FK")};  // not UTF-8: read as Windows-1252
  // The kept answer's type and message carry markup; both must appear as escaped text, not as
  // elements.
  snapshot.slots[0].database.keptAnswers = {{7, "", "123456", "<b>x</b>", 'F', 10, "<iframe src=//evil>"}};
  const std::string html = RenderStatusPage(snapshot);
  EXPECT_THAT(html, HasSubstr("<li>12:00:01 Check_Patient,orgnr=&lt;/li&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/"
                              "script&gt;&amp;amp;&quot;&lt;img src=x&gt;</li>"));
  // The Windows-1252 byte comes out as the UTF-8 letter, so the non-UTF-8 line is shown and not
  // dropped.
  EXPECT_THAT(html, HasSubstr("<li>Svar från FK</li>"));
  EXPECT_THAT(html, HasSubstr("&lt;iframe src=//evil&gt;"));
  // These negative checks cover every hostile tag planted above, in message lines and in
  // kept-answer fields alike.
  EXPECT_THAT(html, Not(HasSubstr("<script")));
  EXPECT_THAT(html, Not(HasSubstr("<iframe")));
  EXPECT_THAT(html, Not(HasSubstr("<img")));
  EXPECT_THAT(html, Not(HasSubstr("<b>")));
}

TEST(StatusPageTest, ThePolicyAllowsExactlyThePagesOwnStyle) {
  const std::string html = RenderStatusPage(Snapshot());
  // 7 is the length of "<style>", so `open` points at the first byte of the style's contents.
  const size_t open = html.find("<style>") + 7;
  const std::string style = html.substr(open, html.find("</style>") - open);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // The hash is taken over exactly the bytes between the style tags; one changed byte in the
  // rendered style would break the policy and the browser would drop the styling.
  EVP_Digest(style.data(), style.size(), digest.data(), &length, EVP_sha256(), nullptr);
  const std::string hash = Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
  EXPECT_EQ(StatusPageSecurityPolicy(), "default-src 'none'; style-src 'sha256-" + hash +
                                            "'; img-src 'none'; base-uri 'none'; form-action 'none'; "
                                            "frame-ancestors 'none'");
  // A second style block would not match the single hash, so the policy must name the only one.
  EXPECT_EQ(html.find("<style>", open), std::string::npos) << "one style only";
  EXPECT_THAT(html, Not(HasSubstr("style=\""))) << "an inline style attribute would be blocked";
}

// The table shows the boundaries: with a 14-day reminder, 30 full days is Good and one hour less
// is Soon, 14 days is still Soon and one hour less is Due. With a 31-day reminder, 30 days is
// already Due. Days shown round down, so 25 h shows 1 day and 1 h shows 0 days.
TEST(StatusPageTest, CertificatesAreColouredByTheDaysTheyHaveLeft) {
  struct Case {
    std::optional<std::chrono::hours> left;  // none: not found
    int reminderDaysBefore;
    CertificateHealth health;
    const char* cell;  // the start of the certificate's cell
  } cases[] = {
      {200 * 24h, 31, CertificateHealth::Good, "<td class=\"ok\"><span class=\"cert-state\">200 dagar kvar"},
      {30 * 24h, 14, CertificateHealth::Good, "<td class=\"ok\"><span class=\"cert-state\">30 dagar kvar"},
      {30 * 24h - 1h, 14, CertificateHealth::Soon, "<td class=\"warn\"><span class=\"cert-state\">29 dagar kvar"},
      {14 * 24h, 14, CertificateHealth::Soon, "<td class=\"warn\"><span class=\"cert-state\">14 dagar kvar"},
      {14 * 24h - 1h, 14, CertificateHealth::Due, "<td class=\"bad\"><span class=\"cert-state\">13 dagar kvar"},
      {30 * 24h, 31, CertificateHealth::Due, "<td class=\"bad\"><span class=\"cert-state\">30 dagar kvar"},
      {25h, 31, CertificateHealth::Due, "<td class=\"bad\"><span class=\"cert-state\">1 dag kvar"},
      {1h, 31, CertificateHealth::Due, "<td class=\"bad\"><span class=\"cert-state\">0 dagar kvar"},
      {-1h, 31, CertificateHealth::Expired, "<td class=\"bad\"><span class=\"cert-state\">utgånget"},
      {std::nullopt, 31, CertificateHealth::Missing, "<td class=\"bad\"><span class=\"cert-state\">hittas inte"},
  };
  for (const Case& c : cases) {
    StatusSnapshot snapshot = Snapshot();
    snapshot.reminderDaysBefore = c.reminderDaysBefore;
    CertificateStatus& certificate = snapshot.slots[0].certificate;
    // A missing `left` models a certificate that was named but not found, unlike the empty
    // certificate tested after the loop.
    certificate.notAfter = c.left ? std::optional<TimePoint>(kNow + *c.left) : std::nullopt;
    SCOPED_TRACE(c.cell);
    // The classification and the rendered cell are both checked, so the colour on the page follows
    // ClassifyCertificate.
    EXPECT_EQ(ClassifyCertificate(certificate, kNow, c.reminderDaysBefore), c.health);
    EXPECT_THAT(RenderStatusPage(snapshot), HasSubstr(c.cell));
  }

  // An empty CertificateStatus means no certificate was named at all, which has its own text in
  // the cell.
  StatusSnapshot unnamed = Snapshot();
  unnamed.slots[0].certificate = {};
  EXPECT_THAT(RenderStatusPage(unnamed),
              HasSubstr("<td class=\"bad\"><span class=\"cert-state\">inget certifikat angivet</span></td>"));
}

// Slot 2 names a database but reports an error instead of being reachable; slot 3 names none. Each
// is found by its row id, so the checks cannot match another slot's cells.
TEST(StatusPageTest, ADatabaseThatIsAwayIsShownAsAwayWithWhy) {
  StatusSnapshot snapshot = Snapshot();
  SlotStatus away;
  away.number = 2;
  away.orgnr = "559900-0011";
  away.namesDatabase = true;
  away.database.error = "could not connect to server: Connection refused";
  // When the database cannot be reached, its counts are unknown, but answers set aside in files
  // are still counted and turn the cell to warn.
  away.answersSetAside = 2;
  snapshot.slots.push_back(away);
  SlotStatus unnamed;
  unnamed.number = 3;
  unnamed.orgnr = "551122-3344";
  snapshot.slots.push_back(unnamed);

  const std::string html = RenderStatusPage(snapshot);
  const std::string row = Element(html, "<tr id=\"slot-2\">", "</tr>");
  EXPECT_THAT(row, HasSubstr("<td>559900-0011</td><td class=\"bad\">nås inte<br>could not connect to server: "
                             "Connection refused</td><td><span class=\"muted\">okänt</span></td>"));
  EXPECT_THAT(row, HasSubstr("<td class=\"warn\">okänt<br>2 sparade i filer</td>"));
  EXPECT_THAT(Element(html, "<tr id=\"slot-3\">", "</tr>"), HasSubstr("<td class=\"bad\">ingen databas angiven</td>"));
  EXPECT_THAT(Element(html, "<tr id=\"slot-1\">", "</tr>"),
              HasSubstr("<td class=\"ok\">0 ej inlästa<br>0 lämnade till en operatör</td>"));
}

// A kept answer whose clinic id matches a clinic of the slot is shown with that clinic's name; an
// unknown id such as 999999 is shown bare. State 'F' gives a bad row and 'P' a warn row.
TEST(StatusPageTest, KeptAnswersAreListedWithTheirClinicAndTime) {
  StatusSnapshot snapshot = Snapshot();
  DatabaseStatus& database = snapshot.slots[0].database;
  // Any failed answer makes the slot's count cell bad, even alongside a pending one.
  database.pending = 1;
  database.failed = 1;
  database.keptAnswers = {
      {12, "2026-12-14 08:00:00", "123456", "SubmitClaimResponse.v4", 'F', 10, "Kundkorgen 4001 saknas"},
      {11, "2026-12-13 17:45:10", "999999", "PaymentSpecificationResponse.v2", 'P', 0, ""},
  };
  snapshot.manualPaymentFiles = {"FKPaymentsToInsertManually_20261213.log"};

  const std::string html = RenderStatusPage(snapshot);
  EXPECT_THAT(html, HasSubstr("<tr class=\"bad\"><td>556677-8899</td><td>12</td><td>2026-12-14 08:00:00</td>"
                              "<td>Folktandvården Solgläntan (123456)</td><td>SubmitClaimResponse.v4</td>"
                              "<td>misslyckades för många gånger</td><td>10</td><td>Kundkorgen 4001 saknas</td></tr>"));
  EXPECT_THAT(html,
              HasSubstr("<tr class=\"warn\"><td>556677-8899</td><td>11</td><td>2026-12-13 17:45:10</td>"
                        "<td>999999</td><td>PaymentSpecificationResponse.v2</td><td>väntar på att läsas in</td>"));
  EXPECT_THAT(Element(html, "<tr id=\"slot-1\">", "</tr>"),
              HasSubstr("<td class=\"bad\">1 ej inlästa<br>1 lämnade till en operatör</td>"));
  EXPECT_THAT(html, HasSubstr("<li class=\"warn\">FKPaymentsToInsertManually_20261213.log</li>"));
}

TEST(StatusPageTest, TheLastFetchExchangeAndUpdateCheckAreShown) {
  StatusSnapshot snapshot = Snapshot();
  // Fetched at kNow - 5min in quick mode with one error, so the cell is bad, lists the counts in
  // order and escapes the error text.
  snapshot.slots[0].lastFetch = SlotFetchRecord{kNow - 5min,
                                                "quick",
                                                {{"SubmitClaims", 2}, {"Payments", 1}},
                                                1,
                                                "Error in Process_SubmitClaimResponse: <no basket>"};
  // A timeout outcome at kNow - 4min renders as 09:26:00 in a bad cell, followed by the exchange's
  // name and detail.
  snapshot.slots[0].lastExchange =
      AgencyExchangeRecord{kNow - 4min, "FK_TV_GetMessage", std::string(outcome::kTimeout), "no answer within 60 s"};
  // Checked at kNow - 1h, so 08:30:00; the stood-down outcome renders as an ok badge.
  snapshot.lastUpdateCheck = UpdateCheckRecord{kNow - 1h, std::string(outcome::kStoodDown), "4.27.0 offered"};

  const std::string html = RenderStatusPage(snapshot);
  EXPECT_THAT(html, HasSubstr("<td class=\"bad\">2026-12-14 09:25:00 (snabb)<br>2 SubmitClaims, 1 Payments<br>1 fel: "
                              "Error in Process_SubmitClaimResponse: &lt;no basket&gt;</td>"));
  EXPECT_THAT(html, HasSubstr("<td class=\"bad\">inget svar i tid<br>2026-12-14 09:26:00, FK_TV_GetMessage<br>"
                              "no answer within 60 s</td>"));
  EXPECT_THAT(html, HasSubstr("Senaste kontroll 2026-12-14 08:30:00: <span class=\"badge ok\">ny version finns, "
                              "hämtas inte här</span> 4.27.0 offered"));

  // The baseline has no fetch, exchange or update check, so each section shows its placeholder
  // text.
  const std::string quiet = RenderStatusPage(Snapshot());
  EXPECT_THAT(quiet, HasSubstr("<td class=\"muted\">ingen sedan start</td>"));
  EXPECT_THAT(quiet, HasSubstr("<td class=\"muted\">ingen kontakt sedan start</td>"));
  EXPECT_THAT(quiet, HasSubstr("Ingen kontroll sedan start."));
}

}  // namespace
}  // namespace vardbro
