/*
 * Builds the StatusSnapshot that the status page and the metrics read. Gather first fills in
 * program and process facts and the tray window's fields. It then counts the answers set aside in
 * the spool by database key and calls GatherSlot for slot numbers 1 to kBatchOrganisationSlots in
 * turn. Each slot whose database has set-aside answers takes that count out of the map, so
 * whatever remains is summed as answers set aside elsewhere. Database reads run on the gatherer's
 * own pool through a SingleFlight keyed by slot number. The certificate stores are opened once per
 * Gather and searched once per slot.
 */
#include "program/status/status_gathering.h"

#include <openssl/bio.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "db/connect/connection_string.h"
#include "db/connect/organisation_slots.h"
#include "inbound/answer_spool.h"
#include "program/status/slot_database.h"
#include "tanden/transport/certificate_store.h"
#include "tanden/transport/expiry_reminder.h"
#include "tanden/transport/openssl_handles.h"
#include "tanden/transport/transport_settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kManualPaymentPrefix = "FKPaymentsToInsertManually_";

// A reader keeps one session per database between reloads.
PoolLimits StatusPoolLimits() {
  PoolLimits limits;
  limits.idlePerDatabase = 1;
  limits.idleLifetime = 60s;
  return limits;
}

uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0;
  uint64_t resident = 0;
  // statm gives the total size first, then the resident size, both in pages. An unreadable file
  // gives 0.
  if (!(statm >> size >> resident)) return 0;
  // For example, 12800 resident pages of 4096 bytes give 52428800 bytes.
  return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The ODBC string a batch run would connect the slot with; empty when the
// slot's string cannot be used (the reason in `error`).
std::string SlotOdbcString(const OrganisationSlot& slot, std::string& error) {
  // A data link string that is only "Provider=" is passed over in favour of the slot's connection
  // string.
  const std::string& named = slot.dataLinkString == "Provider=" ? slot.connectionString : slot.dataLinkString;
  try {
    return ToOdbcConnectionString(named, ConfiguredSqlServerDriver());
  } catch (const std::exception& unusable) {
    error = std::string("anslutningssträngen går inte att använda: ") + unusable.what();
    return {};
  }
}

// "C=SE, O=…, CN=…" in UTF-8, as an operator reads it.
std::string SubjectText(X509* certificate) {
  const BioPtr text(BIO_new(BIO_s_mem()));
  if (!text) return "";
  // Fields are separated by commas, and escaping of bytes above 127 is turned off, so UTF-8 names
  // print as they are.
  X509_NAME_print_ex(text.get(), X509_get_subject_name(certificate), 0,
                     (XN_FLAG_SEP_COMMA_PLUS | ASN1_STRFLGS_RFC2253) & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long length = BIO_get_mem_data(text.get(), &data);
  // An empty memory BIO, or one whose data cannot be read, gives an empty subject.
  return data != nullptr && length > 0 ? std::string(data, static_cast<size_t>(length)) : "";
}

}  // namespace

// The stores under the certificate root, each opened once per page view.
class CertificateStores {
 public:
  CertificateStores() {
    const std::filesystem::path root = ReadTransportSettings().certificateRoot;
    // Stores are opened in the order of kSystemStoreNames, and Find searches them in that same
    // order.
    for (const std::string_view name : kSystemStoreNames) {
      // A file that cannot be read is the exchange's to report, not the page's.
      stores_.push_back(CertificateStore::OpenDirectory(root / name, [](const std::string&) {}));
    }
  }

  // The serial is always copied into the result. notAfter and subject stay empty when the serial
  // is empty or no store holds it, which ClassifyCertificate reports as Missing. The first store
  // that holds the serial wins.
  CertificateStatus Find(const std::string& serial) const {
    CertificateStatus status;
    status.serial = serial;
    if (serial.empty()) return status;
    for (const auto& store : stores_) {
      if (const auto certificate = store->Find(serial)) {
        status.notAfter = certificate->NotAfter();
        status.subject = SubjectText(certificate->Certificate());
        break;
      }
    }
    return status;
  }

 private:
  std::vector<std::shared_ptr<const CertificateStore>> stores_;
};

namespace {

std::vector<std::string> ManualPaymentFiles(const std::filesystem::path& logDirectory) {
  std::vector<std::string> files;
  std::error_code error;
  // With the error_code overload, a missing or unreadable log folder gives an empty list instead
  // of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(logDirectory, error)) {
    const std::string name = entry.path().filename().string();
    // A name must start with the prefix and have the extension .log. The list is sorted so that
    // the page shows the files in a steady order.
    if (name.rfind(kManualPaymentPrefix, 0) == 0 && entry.path().extension() == ".log") files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// The pool keeps at most one idle session per database and uses the short status timeouts, apart
// from any pool used by batch runs.
StatusGatherer::StatusGatherer(ServiceModule& module)
    : module_(module), pool_(StatusPoolLimits(), kStatusReadTimeouts) {}

StatusSnapshot StatusGatherer::Gather() {
  StatusSnapshot snapshot;
  const ProgramMetrics& metrics = module_.Reporting().Metrics();
  snapshot.takenAt = module_.ProgramClock().Now();
  // This caption is the default. The tray window's own caption replaces it when a form exists.
  snapshot.caption = "Norvida Vardbro  version: " + module_.ProgramVersion();
  snapshot.uptime = metrics.Uptime();
  snapshot.residentBytes = ResidentBytes();
  // With no form, runMode, environment, endpoint, active and messages keep their default values.
  module_.ReadMainForm([&snapshot](const TrayWindowModel* form) {
    if (form == nullptr) return;
    snapshot.caption = form->Caption();
    snapshot.runMode = form->StatusPanel(1);
    snapshot.environment = form->StatusPanel(2);
    snapshot.endpoint = form->StatusPanel(3);
    snapshot.active = form->Active();
    snapshot.messages = form->Messages();
  });
  snapshot.reminderDaysBefore = ReminderDaysBefore();
  snapshot.lastUpdateCheck = metrics.LastUpdateCheck();
  snapshot.manualPaymentFiles = ManualPaymentFiles(module_.Reporting().LoggDir());

  const CertificateStores stores;
  std::map<std::string, size_t> setAside;  // by database key
  // Problems reading the spool are collected into the snapshot instead of stopping the gather.
  for (const SpooledAnswer& spooled : EveryAnswerSetAside(AnswerSpoolDirectory(), snapshot.spoolProblems)) {
    ++setAside[spooled.databaseKey];
  }
  for (int number = 1; number <= kBatchOrganisationSlots; ++number) {
    if (std::optional<SlotStatus> slot = GatherSlot(number, stores, setAside))
      snapshot.slots.push_back(std::move(*slot));
  }
  // Counts that no GatherSlot call erased belong to databases that no slot names.
  for (const auto& [key, count] : setAside) snapshot.answersSetAsideElsewhere += count;
  return snapshot;
}

std::optional<SlotStatus> StatusGatherer::GatherSlot(int number, const CertificateStores& stores,
                                                     std::map<std::string, size_t>& setAside) {
  const OrganisationSlot slot = ReadOrganisationSlot(number, module_.DataLinkDirectory());
  SlotStatus status;
  status.number = number;
  status.orgnr = slot.orgnr;
  status.namesDatabase = SlotNamesADatabase(slot);
  // A slot with a blank organisation number that names no database is left out of the snapshot.
  if (Trim(slot.orgnr).empty() && !status.namesDatabase) return std::nullopt;
  const ProgramMetrics& metrics = module_.Reporting().Metrics();
  status.certificate = stores.Find(slot.certificate);
  status.lastFetch = metrics.LastFetchOfSlot(number);
  // The last exchange is looked up by certificate serial, so slots sharing a certificate show the
  // same exchange.
  if (!slot.certificate.empty()) status.lastExchange = metrics.LastExchangeWith(slot.certificate);
  if (!status.namesDatabase) return status;
  const std::string odbc = SlotOdbcString(slot, status.database.error);
  // An unusable string leaves reachable false, with the reason already written into database.error
  // by SlotOdbcString.
  if (odbc.empty()) return status;
  // Two page views reading slot 3 at the same time share one read and its result. The lambda
  // captures odbc and slot by reference, which holds because Run returns only once the work is
  // done.
  status.database = reads_.Run(number, [&] { return ReadSlotDatabase(pool_, odbc, slot.orgnr); });
  // Answers set aside for a database two slots share are shown with the first.
  if (const auto waiting = setAside.find(DatabaseKey(odbc)); waiting != setAside.end()) {
    status.answersSetAside = waiting->second;
    // Erasing the entry means a later slot naming the same database gets no count, and the count
    // is not added again to answersSetAsideElsewhere.
    setAside.erase(waiting);
  }
  return status;
}

}  // namespace vardbro
