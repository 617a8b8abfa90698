#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/connection.h"

// The account templates a clinic keeps per transaction kind and cash desk:
// which sum goes to which account, on which side, against which counterpart.
// Both reads raise DatabaseError on a failure.
namespace vardbro {

// The template (BOKFHANDELSE_MALL_ID) for a kind. For a known desk its own
// template wins over the one for every desk (-1). Without a desk (-1) the
// candidates are the templates of the clinic's desks, of desks without a
// clinic and of no desk: one without a desk number first, then the highest
// desk, the one for every desk last. nullopt when there is none.
std::optional<int32_t> FindAccountTemplate(Connection& connection, int32_t kind, int32_t kliniknr, int32_t kassanr);

// One row of a template, with the kind's description and the account's.
struct AccountTemplateRow {
  std::string beskrivning;  // the transaction kind's description
  std::string konto;
  std::string debetOrKredit;
  std::string motpart;  // empty when the template has no counterpart
  std::string summanamn;
  std::string kontobeskrivning;
};

std::vector<AccountTemplateRow> ReadAccountTemplateRows(Connection& connection, int32_t mallId);

}  // namespace vardbro
