#include "claims_bench/claim_envelope.h"

#include "claims_bench/basket_statement.h"
#include "tanden/model/elements.h"
#include "tanden/model/message_writer.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/transport/soap_envelope.h"

namespace vardbro::claims_bench {

namespace {

std::string Text(const StatementResult& lines, const ResultRow& line, std::string_view column) {
  return line[ColumnIndex(lines, column)].AsString();
}

}  // namespace

std::string SubmitClaimEnvelope(const StatementResult& basketLines, std::string_view requestId) {
  tanden::FK_TV_SubmitClaimRequest_v4 request;
  request.request_id = std::string(requestId);
  request.organization_number = tanden::Decimal("5566778899");
  request.vendor_name = "Norvida";
  request.user_id = "191212121212";
  request.external_id = "10014001";
  request.clinic_id = tanden::Decimal("123456");
  request.social_security_number = "195001011236";
  request.dentist_id = "191303131313";
  request.date = tanden::Date{2026, 11, 24};
  for (const ResultRow& line : basketLines.rows) {
    tanden::treatment4& treatment = request.treatment.emplace_back();
    treatment.item_id = std::to_string(request.treatment.size());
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
