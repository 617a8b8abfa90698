#pragma once

#include <optional>

#include "program/status/status_snapshot.h"

namespace vardbro {

// How near a slot's client certificate is to its end, as the status page
// colours it: green, amber under 30 days, red under the expiry reminder's
// DaysBefore, red when it has ended or cannot be found.
enum class CertificateHealth { Good, Soon, Due, Expired, Missing };

inline constexpr int kCertificateAmberDays = 30;

// Whole days from `now` to the certificate's end, rounded down (negative
// once it has ended); none when it was not found.
std::optional<int> DaysToExpiry(const CertificateStatus& certificate, TimePoint now);

CertificateHealth ClassifyCertificate(const CertificateStatus& certificate, TimePoint now, int reminderDaysBefore);

}  // namespace vardbro
