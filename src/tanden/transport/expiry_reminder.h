#pragma once

#include <mutex>

#include "db/data_module.h"
#include "tanden/transport/client_certificate.h"

namespace vardbro {

// Reminds of a certificate that ends within \ShowCertifikatReminder
// DaysBefore days (31 when absent or no number): "Certificate enddate: " +
// its end (local time) is reported under "Certificate_", and the data module's
// certiciateisalmostatend and certificateenddate are set. At most once a day
// per certificate across the process: the last time is kept in
// \CertifikatLogg under the certificate's serial, read and written under
// `reminderLock`. Never fails: an error inside only loses the reminder.
void RunExpiryReminder(TDM2& dm, const ClientCertificate& certificate, std::mutex& reminderLock) noexcept;

}  // namespace vardbro
