#include "tanden/transport/expiry_reminder.h"

#include <chrono>

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr int kDefaultDaysBefore = 31;

int DaysBefore() {
  return ParseInteger(ReadSetting("\\ShowCertifikatReminder", "DaysBefore")).value_or(kDefaultDaysBefore);
}

}  // namespace

void RunExpiryReminder(TDM2& dm, const ClientCertificate& certificate, std::mutex& reminderLock) noexcept {
  try {
    const TimePoint now = dm.clock().Now();
    const LocalDateTime today = ToLocal(now);
    const TimePoint reminderStart =
        FromLocal(LocalDateTime{today.year, today.month, today.day + DaysBefore(), 0, 0, 0});
    if (reminderStart <= certificate.NotAfter()) return;

    std::lock_guard lock(reminderLock);
    const std::optional<DateTimeValue> last = ParseDateTime(ReadSetting("\\CertifikatLogg", certificate.SerialText()));
    const TimePoint lastReminder = last ? FromLocal(last->local) : now - std::chrono::hours(48);
    if (now - lastReminder <= std::chrono::hours(24)) return;

    const DateTimeValue endDate{ToLocal(certificate.NotAfter()), 0};
    dm.Log_Error("Certificate enddate: " + FormatDateTime(endDate), "Certificate_");
    dm.certiciateisalmostatend = true;
    dm.certificateenddate = endDate;
    WriteSetting("\\CertifikatLogg", certificate.SerialText(), FormatDateTime(DateTimeValue{ToLocal(now), 0}));
  } catch (const std::exception&) {
    // A reminder that cannot be given is not worth failing the exchange for.
  }
}

}  // namespace vardbro
