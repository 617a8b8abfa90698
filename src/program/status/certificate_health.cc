/*
 * Turns a certificate's end time into whole days left and a health class, checked in order: not
 * found, ended, under the reminder's days, under the amber days, else good.
 */
#include "program/status/certificate_health.h"

#include <chrono>

namespace vardbro {

std::optional<int> DaysToExpiry(const CertificateStatus& certificate, TimePoint now) {
  if (!certificate.notAfter) return std::nullopt;
  return static_cast<int>(std::chrono::floor<std::chrono::days>(*certificate.notAfter - now).count());
}

CertificateHealth ClassifyCertificate(const CertificateStatus& certificate, TimePoint now, int reminderDaysBefore) {
  const std::optional<int> days = DaysToExpiry(certificate, now);
  if (!days) return CertificateHealth::Missing;
  // Compared as times, not days: an end exactly at now floors to 0 days, yet it has ended.
  if (*certificate.notAfter <= now) return CertificateHealth::Expired;
  if (*days < reminderDaysBefore) return CertificateHealth::Due;
  if (*days < kCertificateAmberDays) return CertificateHealth::Soon;
  return CertificateHealth::Good;
}

}  // namespace vardbro
