/*
 * Implements the exchange that every FK handler runs inside. The constructors decode the command
 * into parameters and create the data module. They also create a SOAP client whose party works on
 * that module and on values_, and the port opened on that client. Run wraps a handler body so that
 * any std::exception passes through Fail. Fail logs the failure, rolls back the command's work,
 * may journal it and answers the converted reply. The journal methods and Track set
 * values_.journalNumber, which is the row FK's answer clears. Connect has to come before
 * CommitWork, RollBackWork and the journaling methods can do anything.
 */
#include "operations/exchange/agency_exchange.h"

#include <exception>

#include "command/encrypted_command.h"
#include "db/journal/fk_journal.h"
#include "db/sources/clinic_heads.h"
#include "operations/exchange/certificate_warning.h"
#include "operations/exchange/data_module_party.h"
#include "operations/exchange/failure_conversion.h"
#include "operations/request/request_ids.h"

namespace vardbro {

AgencyExchange::AgencyExchange(const AgencyServices& services, CommandRequest& request, FailurePolicy policy)
    : AgencyExchange(services, request.context, std::move(policy), DecodeData(services.cipher, request.document)) {}

AgencyExchange::AgencyExchange(const AgencyServices& services, CommandContext& context, FailurePolicy policy)
    : AgencyExchange(services, context, std::move(policy), std::string()) {}

AgencyExchange::AgencyExchange(const AgencyServices& services, CommandContext& context, FailurePolicy policy,
                               std::string commandText)
    : services_(services),
      context_(context),
      policy_(std::move(policy)),
      commandText_(std::move(commandText)),
      parameters_(commandText_),
      dm_(std::make_unique<DataModule>(services.owner, context_)),
      client_(std::make_unique<TandenSoapClient>(std::make_unique<DataModuleParty>(*dm_, values_, services.transport),
                                                 services.transport)),
      port_(tanden::OpenTandenPort(*client_)) {}

// The port and client go before the module they were made on.
AgencyExchange::~AgencyExchange() {
  // The port is released first because it was opened on the client, and the client goes before the
  // module its party uses.
  port_.reset();
  client_.reset();
}

Reply AgencyExchange::Run(Reply initialReply, const std::function<Reply(Reply& reply)>& body) {
  return Run(policy_, std::move(initialReply), body);
}

Reply AgencyExchange::Run(const FailurePolicy& policy, Reply initialReply,
                          const std::function<Reply(Reply& reply)>& body) {
  Reply reply = std::move(initialReply);
  try {
    // Only exceptions derived from std::exception are converted, and any other thrown type passes
    // through Run unchanged.
    return body(reply);
  } catch (const std::exception& error) {
    return Fail(policy, error, reply);
  }
}

Stop AgencyExchange::ConnectDatabase() { return ConnectDatabaseOf(parameters_.Value("orgnr")); }

Stop AgencyExchange::ConnectDatabaseOf(std::string_view orgnr) {
  // Resetting work_ drops the previous connect's uncommitted unit before the module switches
  // organisation.
  work_.reset();
  std::string written;
  std::optional<std::string> certificate = dm_->SetCertificateAndDatabase(commandText_, &written, orgnr);
  // With no certificate the module's written message is the reply, and the serial already held is
  // kept.
  if (!certificate) return Reply::ErrorLine(written);
  values_.certificateSerial = std::move(*certificate);
  if (!dm_->SetConnectionString(&written)) return Reply::ErrorLine(written);
  return std::nullopt;
}

Stop AgencyExchange::Connect() { return ConnectAs(parameters_.Value("orgnr")); }

Stop AgencyExchange::ConnectAs(std::string_view orgnr) {
  if (Stop stop = ConnectDatabaseOf(orgnr)) return stop;
  std::string written;
  // The database check runs only after the organisation's database is set, and work begins only
  // once it passes.
  if (!dm_->DBConnectionExists(parameters_.Value("dbconnection"), &written)) return Reply::ErrorLine(written);
  // The unit is begun on database1 only, so writes on the other connections need transactions of
  // their own.
  work_.emplace(dm_->database1, OwnUnit{"the command's work"});
  return std::nullopt;
}

void AgencyExchange::CommitWork() {
  if (work_) work_->Commit();
}

void AgencyExchange::RollBackWork() noexcept {
  if (work_) work_->Rollback();
}

Stop AgencyExchange::CheckClinic(int32_t kliniknr, ClinicRecord& clinic) {
  // A kliniknr of 0 means the source row names no clinic, so nothing is looked up.
  if (kliniknr == 0) return Reply::Error("Hittade inte den valda Specialistkliniken!");
  clinic.kliniknr = kliniknr;
  GetKlinikChef(*dm_, kliniknr, clinic.headOfClinic, clinic.organisationNumber, clinic.clinicId, clinic.name);
  if (clinic.organisationNumber.empty()) {
    return Reply::Error("Klinik " + clinic.name + " har inget organisationsnummer!\rÄrendet skickas inte till FK!");
  }
  if (clinic.headOfClinic.empty()) {
    return Reply::Error("Klinik " + clinic.name + " har ingen klinikchef!\rÄrendet skickas inte till FK!");
  }
  if (!UseCertificateOf(clinic.organisationNumber)) {
    return Reply::Error("Hittade inte certifikatet till organisationen: " + clinic.organisationNumber + "!");
  }
  return std::nullopt;
}

bool AgencyExchange::UseCertificateOf(std::string_view orgnr, std::string* reply) {
  std::optional<std::string> certificate = dm_->SetCertificateFromOrganisation(orgnr, commandText_, reply);
  if (!certificate) return false;
  values_.certificateSerial = std::move(*certificate);
  return true;
}

int32_t AgencyExchange::OpenJournal(const tanden::TandenMessageType& request, bool quick, int32_t kliniknr) {
  Track(request);
  // Only quick rows carry the clinic number, since the quick fetch is the only follow-up that uses
  // it.
  values_.journalNumber = DrawJournalRow(*dm_, request.requestId, "", quick, quick ? kliniknr : 0);
  return values_.journalNumber;
}

int32_t AgencyExchange::JournalUnsent(const tanden::TandenMessageType& request, const Reply& reply) {
  Track(request);
  // The unsent row is drawn as non-quick and stores the reply's wire text as its message.
  values_.journalNumber = DrawJournalRow(*dm_, request.requestId, reply.WireText(), false, 0);
  return values_.journalNumber;
}

void AgencyExchange::ReuseJournal(const tanden::TandenMessageType& request, int32_t journal) {
  Track(request);
  values_.journalNumber = journal;
}

// A new request has no journal row until it is given one: a failure before
// that must not be recorded on the row of the request before it.
void AgencyExchange::Track(const tanden::TandenMessageType& request) {
  trackedRequestId_ = request.requestId;
  values_.journalNumber = 0;
}

Reply AgencyExchange::Fail(const FailurePolicy& policy, const std::exception& error, const Reply& replySoFar) {
  ConvertedFailure failure = ConvertFailure(policy, error, replySoFar);
  dm_->Owner().reporting.LogError(failure.report, policy.logFile, policy.category);
  // The handler's steps on the other connections ended with their scopes.
  RollBackWork();
  // Without a database there is no journal to record the failure in; the
  // report above is its record.
  if (policy.journalFailure && dm_->database3.Connected()) {
    // A row of 0 means no row was opened for the tracked request, and as the tests show its
    // failure then gets a row of its own.
    int32_t row = values_.journalNumber;
    RecordJournalFailure(*dm_, row, JournalRequestId(trackedRequestId_, dm_->ModuleClock()), failure.logText,
                         failure.journalMessage);
  }
  if (policy.appendCertificateWarning) {
    // The expiry warning is taken from the finding of the last send and is appended after a blank
    // line.
    if (const auto warning = CertificateWarning(values_.certificateExpiry)) failure.reply.Append("\r\r" + *warning);
  }
  return failure.reply;
}

}  // namespace vardbro
