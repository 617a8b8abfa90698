#include "operations/exchange/data_module_party.h"

#include "db/journal/fk_journal.h"
#include "operations/exchange/certificate_lookup.h"

namespace vardbro {

std::shared_ptr<const ClientCertificate> DataModuleParty::ClientCertificateForExchange() {
  return ChooseClientCertificate(dm_, transport_, values_.certificateSerial);
}

std::shared_ptr<const ClientCertificate> DataModuleParty::CertificateForDemand() {
  return FindInSystemStores(dm_, transport_, values_.certificateSerial).certificate;
}

void DataModuleParty::CertificateExpiryFound(const CertificateExpiry& expiry) noexcept {
  values_.certificateExpiry = expiry.almostAtEnd ? expiry : CertificateExpiry{};
}

// The answer came, so an error text that an earlier attempt left on the
// exchange's journal row no longer holds. Journal number 0 names no row (a
// GetMessage has none): nothing to look up, and no round trips spent on every
// answer.
void DataModuleParty::AnswerArrived() noexcept {
  const int32_t journal = values_.journalNumber;
  if (!dm_.database2.Connected() || journal == 0) return;
  try {
    ClearJournalMessageStatus(dm_, journal);
  } catch (const std::exception& error) {
    dm_.LogError(std::string("Error in HTTPRIO1AfterExecute: ") + error.what(), "GeneralError_");
  }
}

TandenSoapClient DataModuleSoapClient(DataModule& dm, ExchangeValues& values, TandenTransport& transport) {
  return TandenSoapClient(std::make_unique<DataModuleParty>(dm, values, transport), transport);
}

}  // namespace vardbro
