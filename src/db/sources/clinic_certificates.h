#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/data_module.h"
#include "util/date_time_text.h"

// The rows of KLINIKCERTIFIKAT, the client certificates the practice database
// holds per clinic, as the certificate choice reads them.
namespace vardbro {

struct ClinicCertificateRow {
  DateTimeValue startDate;  // STARTDATUM
  DateTimeValue endDate;    // SLUTDATUM
  std::string password;     // PASSWD, encrypted
  std::string serial;       // SERIENUMMER
  std::string certData;     // CERTDATA, PKCS#12
};

// KLINIKNR of the clinic with an FK clinic id whose ORGNR is the command's
// organisation number (database1); nothing when there is none.
std::optional<int64_t> ReadClinicOfOrganisation(DataModule& dm);

// Every KLINIKCERTIFIKAT row of `clinic`, in the database's order.
std::vector<ClinicCertificateRow> ReadClinicCertificates(DataModule& dm, int64_t clinic);

}  // namespace vardbro
