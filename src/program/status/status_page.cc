/*
 * Renders the Swedish HTML status page from a StatusSnapshot, and supplies the HTML escaping and
 * the Content-Security-Policy that go with it. Page keeps a reference to the snapshot and appends
 * everything to one string. Render writes the head with the inline style, then the sections in a
 * fixed order: overview, organisations, kept answers, waiting files, update check and messages.
 * Text taken from the snapshot goes through EscapeHtml, while the markup built here is appended as
 * it stands. The policy allows nothing but the one inline style, which it names by its SHA-256
 * hash.
 */
#include "program/status/status_page.h"

#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <cstdio>

#include "program/status/certificate_health.h"
#include "util/base64.h"
#include "util/date_time_text.h"
#include "util/encoding.h"

namespace vardbro {

namespace {

// The page's only style. The policy names its hash, so a change here changes
// the policy with it.
constexpr std::string_view kStyle =
    "body{font-family:'DejaVu Sans',Arial,sans-serif;margin:1.5em;color:#1d2733;background:#f6f7f9}"
    "h1{font-size:1.4em;margin:0 0 .6em}h2{font-size:1.1em;margin:1.6em 0 .5em}"
    "table{border-collapse:collapse;background:#fff;margin-bottom:.8em}"
    "th,td{border:1px solid #c9d0d8;padding:.3em .6em;text-align:left;vertical-align:top}"
    "th{background:#e8ecf1;font-weight:600}"
    ".ok{background:#d8f0dc;color:#14532d}.warn{background:#fdecc8;color:#7a4b00}"
    ".bad{background:#fadbd8;color:#8b1a10}"
    ".badge{display:inline-block;padding:.05em .5em;border-radius:.6em;font-weight:600}"
    ".muted{color:#5b6673}"
    "ol.messages{font-family:'DejaVu Sans Mono',monospace;font-size:.85em;background:#fff;"
    "border:1px solid #c9d0d8;padding:.5em .5em .5em 3.5em;max-width:80em;overflow-wrap:anywhere}";

// Hashes the exact bytes of kStyle that Render writes into the style element. Any difference
// between the two, even in whitespace, would make a browser refuse the style.
std::string StyleHash() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(kStyle.data(), kStyle.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

// Shows the moment in local time, through the shared date-time formatting.
std::string Moment(TimePoint at) { return FormatDateTime(DateTimeValue{ToLocal(at), 0}); }

std::string Duration(Seconds duration) {
  // Fractions of a second are dropped. For example, 93784 seconds: 93784/86400 is 1, 93784/3600 is
  // 26 and 26%24 is 2, 93784/60 is 1563 and 1563%60 is 3, and 93784%60 is 4, which gives "1 d
  // 02:03:04".
  const auto total = static_cast<long long>(duration.count());
  char text[48];
  std::snprintf(text, sizeof text, "%lld d %02lld:%02lld:%02lld", total / 86400, total / 3600 % 24, total / 60 % 60,
                total % 60);
  return text;
}

// tone goes into the class attribute unescaped, and callers here pass only "ok" or "bad". The text
// is escaped.
std::string Badge(std::string_view tone, std::string_view text) {
  return "<span class=\"badge " + std::string(tone) + "\">" + EscapeHtml(text) + "</span>";
}

// The outcome words of the program's records in the page's Swedish.
std::string_view OutcomeText(std::string_view word) {
  struct Word {
    std::string_view word;
    std::string_view text;
  };
  static constexpr Word kWords[] = {
      {outcome::kOk, "svarade"},
      {outcome::kFault, "svarade med fel"},
      {outcome::kTimeout, "inget svar i tid"},
      {outcome::kNotDelivered, "nåddes inte"},
      {outcome::kCertificate, "certifikatfel"},
      {outcome::kError, "fel"},
      {outcome::kCurrent, "den senaste versionen körs redan"},
      {outcome::kInstalled, "ny version installerad"},
      {outcome::kStoodDown, "ny version finns, hämtas inte här"},
      {outcome::kRefused, "nedladdningen avvisades"},
  };
  for (const Word& known : kWords) {
    if (known.word == word) return known.text;
  }
  // An unknown word is returned as it is, and callers escape it before it reaches the page.
  return word;
}

std::string_view Tone(bool good) { return good ? "ok" : "bad"; }

class Page {
 public:
  explicit Page(const StatusSnapshot& snapshot) : s_(snapshot) {}

  // html_ is moved out at the end. RenderStatusPage builds a new Page for every render.
  std::string Render() {
    html_ =
        "<!DOCTYPE html>\n<html lang=\"sv\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
        "<title>Vardbro – status</title><style>";
    // kStyle is written verbatim, with nothing else inside the element, because the policy's hash
    // must match these bytes.
    html_.append(kStyle).append("</style></head><body>\n");
    html_ += "<h1>" + EscapeHtml(s_.caption) + "</h1>\n";
    Overview();
    Organisations();
    KeptAnswers();
    WaitingFiles();
    UpdateCheck();
    Messages();
    html_ += "</body></html>\n";
    return std::move(html_);
  }

 private:
  // The label is escaped here, but cellHtml is not. Callers escape their own text and pass ready
  // markup such as badges.
  void Row(std::string_view label, const std::string& cellHtml) {
    html_ += "<tr><th>" + EscapeHtml(label) + "</th><td>" + cellHtml + "</td></tr>\n";
  }

  void Overview() {
    html_ += "<table id=\"overview\">\n";
    Row("Vardbro aktiv", s_.active ? Badge("ok", "ikryssad") : Badge("bad", "inte ikryssad"));
    Row("Körläge", EscapeHtml(s_.runMode));
    Row("Miljö", EscapeHtml(s_.environment));
    Row("FK:s webbadress", EscapeHtml(s_.endpoint));
    Row("Drifttid", EscapeHtml(Duration(s_.uptime)));
    // Whole MiB, rounded down: 52428800 bytes shows as 50 MiB.
    Row("Minne", std::to_string(s_.residentBytes / (1024 * 1024)) + " MiB");
    Row("Sidan läst", EscapeHtml(Moment(s_.takenAt)));
    html_ += "</table>\n";
  }

  void Organisations() {
    html_ += "<h2>Organisationer</h2>\n";
    if (s_.slots.empty()) {
      html_ += "<p class=\"muted\">Ingen organisation är inlagd (\\Organisation\\OrgNr1…10).</p>\n";
      return;
    }
    html_ +=
        "<table id=\"organisations\"><tr><th>Plats</th><th>Organisation</th><th>Databas</th><th>Kliniker</th>"
        "<th>Senaste hämtning</th><th>FK</th><th>Certifikat</th><th>Svar som väntar</th></tr>\n";
    for (const SlotStatus& slot : s_.slots) {
      html_ += "<tr id=\"slot-" + std::to_string(slot.number) + "\"><td>" + std::to_string(slot.number) + "</td><td>" +
               EscapeHtml(slot.orgnr) + "</td>";
      Database(slot);
      Clinics(slot.database);
      LastFetch(slot);
      LastExchange(slot);
      Certificate(slot.certificate);
      Waiting(slot);
      html_ += "</tr>\n";
    }
    html_ += "</table>\n";
  }

  void Database(const SlotStatus& slot) {
    if (!slot.namesDatabase) {
      html_ += "<td class=\"bad\">ingen databas angiven</td>";
    } else if (slot.database.reachable) {
      html_ += "<td class=\"ok\">nås";
      if (!slot.database.error.empty())
        html_ += "<br><span class=\"muted\">" + EscapeHtml(slot.database.error) + "</span>";
      html_ += "</td>";
    } else {
      html_ += "<td class=\"bad\">nås inte<br>" + EscapeHtml(slot.database.error) + "</td>";
    }
  }

  void Clinics(const DatabaseStatus& database) {
    html_ += "<td>";
    // Shown as unknown when the database was not reached. An empty list from a reachable database
    // means no TRKLINIK row had this organisation number.
    if (!database.reachable) {
      html_ += "<span class=\"muted\">okänt</span>";
    } else if (database.clinics.empty()) {
      html_ += "<span class=\"muted\">ingen klinik med organisationsnumret</span>";
    }
    for (const ClinicStatus& clinic : database.clinics) {
      html_ += EscapeHtml(clinic.name) + " <span class=\"muted\">(klinik " + std::to_string(clinic.number) +
               ", klinik-id hos FK " + EscapeHtml(clinic.clinicId) + ")</span><br>";
    }
    html_ += "</td>";
  }

  void LastFetch(const SlotStatus& slot) {
    if (!slot.lastFetch) {
      html_ += "<td class=\"muted\">ingen sedan start</td>";
      return;
    }
    const SlotFetchRecord& fetch = *slot.lastFetch;
    // Green when the last fetch had no errors, red otherwise. The mode "quick" is shown in
    // Swedish, and any other mode as written.
    html_ += std::string("<td class=\"") + std::string(Tone(fetch.errors == 0)) + "\">" +
             EscapeHtml(Moment(fetch.ended)) + " (" + EscapeHtml(fetch.mode == "quick" ? "snabb" : fetch.mode) +
             ")<br>";
    std::string answers;
    for (const auto& [kind, count] : fetch.answers) {
      // Joins each count with its kind, separated by commas, for example "3 A, 1 B" for two kinds.
      answers += (answers.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }
    html_ += (answers.empty() ? std::string("inga svar") : EscapeHtml(answers)) + "<br>" +
             std::to_string(fetch.errors) + " fel";
    if (!fetch.lastError.empty()) html_ += ": " + EscapeHtml(fetch.lastError);
    html_ += "</td>";
  }

  void LastExchange(const SlotStatus& slot) {
    if (!slot.lastExchange) {
      html_ += "<td class=\"muted\">ingen kontakt sedan start</td>";
      return;
    }
    const AgencyExchangeRecord& exchange = *slot.lastExchange;
    // A fault counts as answered, because FK was reached. Timeouts, non-delivery, certificate
    // errors and other errors turn the cell red.
    const bool answered = exchange.outcome == outcome::kOk || exchange.outcome == outcome::kFault;
    html_ += std::string("<td class=\"") + std::string(Tone(answered)) + "\">" +
             EscapeHtml(OutcomeText(exchange.outcome)) + "<br>" + EscapeHtml(Moment(exchange.at)) + ", " +
             EscapeHtml(exchange.operation);
    if (!exchange.detail.empty()) html_ += "<br>" + EscapeHtml(exchange.detail);
    html_ += "</td>";
  }

  void Certificate(const CertificateStatus& certificate) {
    // health picks the tone, and days fills the text for Good, Soon and Due. ClassifyCertificate
    // returns these only when notAfter is set, so days has a value whenever state is still empty
    // below.
    const CertificateHealth health = ClassifyCertificate(certificate, s_.takenAt, s_.reminderDaysBefore);
    const std::optional<int> days = DaysToExpiry(certificate, s_.takenAt);
    // Red is the starting tone, which Due, Expired and Missing all keep.
    std::string tone = "bad";
    std::string state;
    switch (health) {
      case CertificateHealth::Good:
        tone = "ok";
        break;
      case CertificateHealth::Soon:
        tone = "warn";
        break;
      case CertificateHealth::Due:
        break;
      case CertificateHealth::Expired:
        state = "utgånget";
        break;
      case CertificateHealth::Missing:
        state = certificate.serial.empty() ? "inget certifikat angivet" : "hittas inte";
        break;
    }
    // For example, 1 gives "1 dag kvar" and 10 gives "10 dagar kvar". A certificate ending later
    // today floors to 0 and shows "0 dagar kvar".
    if (state.empty()) state = std::to_string(*days) + (*days == 1 ? " dag kvar" : " dagar kvar");
    html_ += "<td class=\"" + tone + "\"><span class=\"cert-state\">" + EscapeHtml(state) + "</span>";
    if (certificate.notAfter) html_ += "<br>giltigt till " + EscapeHtml(Moment(*certificate.notAfter));
    if (!certificate.serial.empty()) {
      html_ += "<br><span class=\"muted\">serienummer " + EscapeHtml(certificate.serial) + "</span>";
    }
    if (!certificate.subject.empty())
      html_ += "<br><span class=\"muted\">" + EscapeHtml(certificate.subject) + "</span>";
    html_ += "</td>";
  }

  void Waiting(const SlotStatus& slot) {
    const DatabaseStatus& database = slot.database;
    const bool clear = database.reachable && database.failed == 0 && slot.answersSetAside == 0;
    // Green only when the database was reached, no answer failed and nothing is set aside. Red
    // when any answer failed. Amber otherwise, which includes an unreachable database whose failed
    // count is 0.
    html_ += std::string("<td class=\"") + (clear ? "ok" : database.failed > 0 ? "bad" : "warn") + "\">";
    if (database.reachable) {
      html_ += std::to_string(database.pending) + " ej inlästa<br>" + std::to_string(database.failed) +
               " lämnade till en operatör";
    } else {
      html_ += "okänt";
    }
    // Answers set aside in files are shown whether or not the database was reached.
    if (slot.answersSetAside > 0) html_ += "<br>" + std::to_string(slot.answersSetAside) + " sparade i filer";
    html_ += "</td>";
  }

  // The letters are the STATUS letters ReadKeptAnswers keeps; any other letter reads as unknown.
  static std::string_view StateText(char state) {
    switch (state) {
      case 'P':
        return "väntar på att läsas in";
      case 'F':
        return "misslyckades för många gånger";
      case 'U':
        return "kunde inte läsas";
      default:
        return "okänd";
    }
  }

  void KeptAnswers() {
    html_ += "<h2>Sparade svar från FK som inte är inlästa</h2>\n";
    bool any = false;
    // Only databases that were read contribute rows, so the "none" text says it covers only the
    // databases that were reached.
    for (const SlotStatus& slot : s_.slots) any = any || !slot.database.keptAnswers.empty();
    if (!any) {
      html_ += "<p class=\"muted\">Inga (i de databaser som nås).</p>\n";
      return;
    }
    html_ +=
        "<table id=\"kept-answers\"><tr><th>Organisation</th><th>Svar</th><th>Mottaget</th><th>Klinik</th>"
        "<th>Typ</th><th>Status</th><th>Försök</th><th>Meddelande</th></tr>\n";
    for (const SlotStatus& slot : s_.slots) {
      for (const KeptAnswerStatus& answer : slot.database.keptAnswers) {
        // Pending rows are amber. 'F', 'U' and any other letter are red.
        html_ += std::string("<tr class=\"") + (answer.state == 'P' ? "warn" : "bad") + "\"><td>" +
                 EscapeHtml(slot.orgnr) + "</td><td>" + std::to_string(answer.number) + "</td><td>" +
                 EscapeHtml(answer.received) + "</td><td>" + EscapeHtml(ClinicName(slot, answer.clinicId)) +
                 "</td><td>" + EscapeHtml(answer.kind) + "</td><td>" + EscapeHtml(StateText(answer.state)) +
                 "</td><td>" + std::to_string(answer.attempts) + "</td><td>" + EscapeHtml(answer.message) +
                 "</td></tr>\n";
      }
    }
    html_ += "</table>\n";
  }

  // Matches the answer's KLINIKID against the clinics' FK ids read from LEVNR1. An id with no
  // match is shown on its own.
  static std::string ClinicName(const SlotStatus& slot, const std::string& clinicId) {
    for (const ClinicStatus& clinic : slot.database.clinics) {
      if (clinic.clinicId == clinicId) return clinic.name + " (" + clinicId + ")";
    }
    return clinicId;
  }

  void WaitingFiles() {
    html_ += "<h2>Betalningar och svar som väntar på en operatör</h2>\n";
    // The "none" line appears only when all three lists are empty. Each non-empty one then writes
    // its own part below.
    if (s_.manualPaymentFiles.empty() && s_.answersSetAsideElsewhere == 0 && s_.spoolProblems.empty()) {
      html_ += "<p class=\"muted\">Inga betalningsfiler att föra in för hand.</p>\n";
    }
    if (!s_.manualPaymentFiles.empty()) {
      html_ += "<p>Betalningar att föra in för hand (i loggmappen):</p><ul id=\"payment-files\">";
      for (const std::string& file : s_.manualPaymentFiles) html_ += "<li class=\"warn\">" + EscapeHtml(file) + "</li>";
      html_ += "</ul>\n";
    }
    if (s_.answersSetAsideElsewhere > 0) {
      html_ += "<p class=\"warn\">" + std::to_string(s_.answersSetAsideElsewhere) +
               " svar sparade i filer väntar på en databas som ingen organisation anger.</p>\n";
    }
    for (const std::string& problem : s_.spoolProblems) {
      html_ += "<p class=\"bad\">Sparat svar som inte kan läsas: " + EscapeHtml(problem) + "</p>\n";
    }
  }

  void UpdateCheck() {
    html_ += "<h2>Uppdatering</h2>\n<p id=\"update\">";
    if (!s_.lastUpdateCheck) {
      html_ += "<span class=\"muted\">Ingen kontroll sedan start.</span>";
    } else {
      const UpdateCheckRecord& check = *s_.lastUpdateCheck;
      html_ += "Senaste kontroll " + EscapeHtml(Moment(check.at)) + ": " +
               Badge(check.outcome == outcome::kError || check.outcome == outcome::kRefused ? "bad" : "ok",
                     OutcomeText(check.outcome));
      if (!check.detail.empty()) html_ += " " + EscapeHtml(check.detail);
    }
    html_ += "</p>\n";
  }

  void Messages() {
    html_ += "<h2>Meddelanden:</h2>\n";
    if (s_.messages.empty()) {
      html_ += "<p class=\"muted\">Inga meddelanden.</p>\n";
      return;
    }
    html_ += "<ol class=\"messages\" id=\"messages\">";
    for (const std::string& line : s_.messages) html_ += "<li>" + EscapeHtml(line) + "</li>";
    html_ += "</ol>\n";
  }

  const StatusSnapshot& s_;
  std::string html_;
};

}  // namespace

std::string EscapeHtml(std::string_view text) {
  // Converts to UTF-8 first, then escapes byte by byte. Every byte of a multi-byte UTF-8 sequence
  // is above 0x7F, so none matches a case here and all pass unchanged.
  const std::string utf8 = ExternalTextToUtf8(text);
  std::string escaped;
  escaped.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        // The single quote is escaped too, so the output can go into attribute values quoted
        // either way.
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

const std::string& StatusPageSecurityPolicy() {
  // Built once, on the first call, from the hash of kStyle. Every other source, base URI, form
  // target and framing page is refused.
  static const std::string kPolicy = "default-src 'none'; style-src 'sha256-" + StyleHash() +
                                     "'; img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
  return kPolicy;
}

// Each call renders with a new Page, since Render moves the page's buffer out.
std::string RenderStatusPage(const StatusSnapshot& snapshot) { return Page(snapshot).Render(); }

}  // namespace vardbro
