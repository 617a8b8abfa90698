#include "tanden/transport/data_module_party.h"

#include "db/odbc/transaction.h"
#include "tanden/transport/certificate_lookup.h"
#include "util/scope_exit.h"

namespace vardbro {

std::shared_ptr<const ClientCertificate> DataModuleParty::ClientCertificateForExchange() {
  return ChooseClientCertificate(dm_, transport_);
}

std::shared_ptr<const ClientCertificate> DataModuleParty::CertificateForDemand() {
  return FindInSystemStores(dm_, transport_, dm_.edCertificateText1).certificate;
}

void DataModuleParty::CertificateExpiryFound(const CertificateExpiry& expiry) noexcept {
  dm_.certiciateisalmostatend = expiry.almostAtEnd;
  dm_.certificateenddate = expiry.almostAtEnd ? DateTimeValue{expiry.endDate, 0} : DateTimeValue{};
}

// The answer came, so an error text that an earlier attempt left on the
// journal row no longer holds. Journal number 0 names no row (a GetMessage
// has none): nothing to look up, and no round trips spent on every answer.
void DataModuleParty::AnswerArrived() noexcept {
  if (!dm_.Database2.Connected() || dm_.HTTPRIOTag == 0) return;
  try {
    Transaction transaction(dm_.Database2);
    TNVAdoQuery& journalRow = dm_.ADOQFKDB2;
    // Closed before the transaction ends, however it ends.
    const ScopeExit closed([&journalRow] { journalRow.Close(); });
    journalRow.Close();
    journalRow.ParamByName("FKLOPNR").SetAsInteger(dm_.HTTPRIOTag);
    journalRow.Open();
    if (journalRow.RecordCount() == 1) {
      journalRow.Edit();
      journalRow.FieldByName("MESSAGESTATUS").SetAsString("");
      journalRow.Post();
    }
    journalRow.Close();
    transaction.Commit();
  } catch (const std::exception& error) {
    dm_.Log_Error(std::string("Error in HTTPRIO1AfterExecute: ") + error.what(), "GeneralError_");
  }
}

THTTPRIO DataModuleSoapClient(TDM2& dm, TandenTransport& transport) {
  return THTTPRIO(std::make_unique<DataModuleParty>(dm, transport), transport);
}

}  // namespace vardbro
