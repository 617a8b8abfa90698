#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/bookkeeping_services.h"

// The practice database's shared event table LOGGNING, in which the practice
// applications record what they did; the program writes under application
// code "6".
namespace vardbro {

// Writes one entry on the log connection (the module's database4) in a
// transaction of its own, so the entry stays even when the caller's work on
// another connection is rolled back. Ordinary entries (errorFlag 0) are written only while the setting
// ("Sirka", "Loggining_RT") is 1, read again for every entry; error entries
// (errorFlag 1) always. Never raises: a failure loses the entry and is
// reported to the operator through the owner's reporting.
void WriteLogg(const BookkeepingServices& bookkeeping, std::string_view message, std::string_view action,
               std::string_view position, int errorFlag, int32_t patientNumber);

// The program position as written: without tabs, line breaks and the
// characters ! & - / \.
std::string FilterLogPosition(std::string_view position);

}  // namespace vardbro
