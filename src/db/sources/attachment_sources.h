#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/data_module.h"
#include "db/sources/source_rows.h"

// The attachments a clinic sends to FK, all on database2.
namespace vardbro {

// The patient's attachment `lopnr` and its files; nullopt when there is no
// such attachment.
std::optional<UnsentAttachment> ReadUnsentAttachment(DataModule& dm, int32_t patientnr, int32_t lopnr);
// The clinic (KLINIKNR) of the claim with that transaction id; 0 when none or
// NULL.
int32_t ReadClinicOfClaim(DataModule& dm, const std::string& transactionId);

}  // namespace vardbro
