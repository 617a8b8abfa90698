/*
 * Builds the SubmitClaim v4 envelope for a basket. The clinic, patient and dentist fields are
 * fixed, and each result row becomes one treatment with diagnosis, FK code and price read from the
 * row. The message is written with the agency's types namespace and then wrapped in SOAP.
 */
#include "claims_bench/claim_envelope.h"

#include "claims_bench/basket_statement.h"
#include "tanden/model/elements.h"
#include "tanden/model/message_writer.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/transport/soap_envelope.h"

namespace vardbro::claims_bench {

namespace {

// Looks the column up by name on every call, so a missing column throws std::logic_error from
// ColumnIndex.
std::string Text(const StatementResult& lines, const ResultRow& line, std::string_view column) {
  return line[ColumnIndex(lines, column)].AsString();
}

}  // namespace

std::string SubmitClaimEnvelope(const StatementResult& basketLines, std::string_view requestId) {
  tanden::SubmitClaimRequestV4 request;
  request.requestId = std::string(requestId);
  request.organizationNumber = tanden::Decimal("5566778899");
  request.vendorName = "Norvida";
  request.userId = "191212121212";
  request.externalId = "10014001";
  request.clinicId = tanden::Decimal("123456");
  request.socialSecurityNumber = "195001011236";
  request.dentistId = "191303131313";
  request.date = tanden::Date{2026, 11, 24};
  for (const ResultRow& line : basketLines.rows) {
    tanden::Treatment4& treatment = request.treatment.emplace_back();
    // Each item id is the row's 1-based position, taken from the vector size just after
    // emplace_back.
    treatment.itemId = std::to_string(request.treatment.size());
    treatment.diagnosis = Text(basketLines, line, "diagnoskod");
    treatment.treatment = Text(basketLines, line, "fk_kod");
    treatment.tooth = "16";
    treatment.position = "1";
    treatment.price = tanden::Decimal(Text(basketLines, line, "APRIS"));
    treatment.referral = false;
  }
  return SoapRequestEnvelope(tanden::WriteMessageText(request, tanden::TandenHosts{}.TypesNamespace()));
}

}  // namespace vardbro::claims_bench
