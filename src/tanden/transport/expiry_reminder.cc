#include "tanden/transport/expiry_reminder.h"

#include <algorithm>
#include <chrono>

#include "host/registry/settings.h"
#include "util/date_time_text.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr int kDefaultDaysBefore = 31;
// No certificate lives longer than this; a larger setting means "always",
// and is kept from overflowing the date arithmetic.
constexpr int kMostDaysBefore = 3650;
constexpr uint16_t kReminderCategory = 0;

}  // namespace

int ReminderDaysBefore() {
  const int days = ParseInteger(ReadSetting("\\ShowCertifikatReminder", "DaysBefore")).value_or(kDefaultDaysBefore);
  return std::clamp(days, 0, kMostDaysBefore);
}

std::optional<LocalDateTime> RunExpiryReminder(const ClientCertificate& certificate, Clock& clock,
                                               EventReporting& reporting, std::mutex& reminderLock) noexcept {
  try {
    const TimePoint now = clock.Now();
    const LocalDateTime today = ToLocal(now);
    const TimePoint reminderStart =
        FromLocal(LocalDateTime{today.year, today.month, today.day + ReminderDaysBefore(), 0, 0, 0});
    if (reminderStart <= certificate.NotAfter()) return std::nullopt;

    std::lock_guard lock(reminderLock);
    const std::optional<DateTimeValue> last = ParseDateTime(ReadSetting("\\CertifikatLogg", certificate.SerialText()));
    const TimePoint lastReminder = last ? FromLocal(last->local) : now - std::chrono::hours(48);
    if (now - lastReminder <= std::chrono::hours(24)) return std::nullopt;

    const LocalDateTime endDate = ToLocal(certificate.NotAfter());
    reporting.LogError("Certificate enddate: " + FormatDateTime(DateTimeValue{endDate, 0}), "Certificate_",
                       kReminderCategory);
    try {
      WriteSetting("\\CertifikatLogg", certificate.SerialText(), FormatDateTime(DateTimeValue{ToLocal(now), 0}));
    } catch (const std::exception&) {
      // Reminded all the same; the next exchange may remind once more.
    }
    return endDate;
  } catch (const std::exception&) {
    // A reminder that cannot be given is not worth failing the exchange for.
    return std::nullopt;
  }
}

}  // namespace vardbro
