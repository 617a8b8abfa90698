#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/query/field_value.h"

namespace vardbro {

// The voucher every posting of this program is made by.
inline constexpr std::string_view kBookedBy = "FK";

// What one voucher row is written from; the header takes vernr, datum,
// beskrivning and avvem.
struct PostingRecord {
  int32_t vernr = 0;
  std::optional<DateTimeValue> datum;  // empty: the database server's current time
  std::string beskrivning;             // the transaction kind's description
  int32_t kliniknr = 0;
  int32_t kassanr = 0;
  std::string avvem;  // by whom
  std::string konto;
  std::string debetOrKredit;  // the column the amount goes into: "DEBET" or "KREDIT"
  std::string motpart;        // counterpart
  Currency belopp;
  std::string ekenhet;         // economic unit
  std::string ansvarsenhet;    // responsibility unit
  std::string beskrivningRad;  // the account's description
  int32_t summanr = 0;
  int32_t handelseid = 0;  // the transaction kind
};

// The amount column that a template side names ("DEBET" or "KREDIT", without
// regard to case or surrounding blanks); nullopt for anything else.
std::optional<std::string> VoucherColumn(std::string_view side);

}  // namespace vardbro
