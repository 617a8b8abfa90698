#pragma once

#include <mutex>
#include <optional>

#include "host/logging/event_reporting.h"
#include "tanden/transport/client_certificate.h"
#include "util/clock.h"

namespace vardbro {

// \ShowCertifikatReminder DaysBefore: 31 when absent or no number, kept
// from 0 to 3650.
int ReminderDaysBefore();

// Reminds of a certificate that ends within \ShowCertifikatReminder
// DaysBefore days (31 when absent or no number): "Certificate enddate: " +
// its end (local time) is reported under "Certificate_", and that end is
// returned. At most once a day per certificate across the process: the last
// time is kept in \CertifikatLogg under the certificate's serial, read and
// written under `reminderLock`. nullopt when it did not fire. Never fails:
// an error inside only loses the reminder.
std::optional<LocalDateTime> RunExpiryReminder(const ClientCertificate& certificate, Clock& clock,
                                               EventReporting& reporting, std::mutex& reminderLock) noexcept;

}  // namespace vardbro
