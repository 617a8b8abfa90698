#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "command/command_handlers.h"
#include "command/command_text.h"
#include "command/reply.h"
#include "db/data_module.h"
#include "db/odbc/transaction.h"
#include "operations/exchange/agency_services.h"
#include "operations/exchange/exchange_values.h"
#include "operations/exchange/failure_policy.h"
#include "tanden/model/base_types.h"
#include "tanden/port/tanden_port.h"
#include "tanden/transport/soap_client.h"

namespace vardbro {

// A reply that ends the command now; nothing when the command goes on.
using Stop = std::optional<Reply>;

// The clinic a request is sent for, as its row in the practice database
// gives it.
struct ClinicRecord {
  int32_t kliniknr = 0;
  std::string headOfClinic;        // user-id, cleaned
  std::string organisationNumber;  // organization-number and certificate, cleaned
  std::string clinicId;            // LEVNR1
  std::string name;
};

// One command's (or one batch step's) exchange with FK: it owns the data
// module, the SOAP client and the port, and runs the steps every handler
// shares — parameters, the organisation's database and certificate, the
// clinic checks, the journal row around the send, and the conversion of any
// failure into the reply, the report, the rollbacks and the journal's error
// record. A handler supplies what is its own: its parameters, source rows,
// body mapping and write-back, inside Run.
//
// What its sends choose and produce (the certificate serial and the expiry
// reminder's finding, the journal row in flight) is kept here, in its
// ExchangeValues, and handed to the client's party; never on the module.
//
// Not shared between threads; everything it made is freed with it, and the
// command's work not committed by then is rolled back.
class AgencyExchange {
 public:
  // For a command: its decoded text fills the parameter list.
  AgencyExchange(const AgencyServices& services, CommandRequest& request, FailurePolicy policy);
  // For a batch step that nobody waits for: no parameters, no reply.
  AgencyExchange(const AgencyServices& services, CommandContext& context, FailurePolicy policy);
  ~AgencyExchange();
  AgencyExchange(const AgencyExchange&) = delete;
  AgencyExchange& operator=(const AgencyExchange&) = delete;

  // Runs `body` with the reply so far (the handler's starting reply) and
  // answers what it returns. Any exception from it is converted under the
  // policy: the reply, LogError, the command's work rolled back, and the
  // journal's error record (RecordJournalFailure) for the request in flight.
  Reply Run(Reply initialReply, const std::function<Reply(Reply& reply)>& body);
  // The same under another policy: for a step of a batch that runs
  // routines of their own failure forms one after another on one exchange
  // (a patient checked, registered and checked again).
  Reply Run(const FailurePolicy& policy, Reply initialReply, const std::function<Reply(Reply& reply)>& body);

  // The organisation's database and certificate (SetCertificateAndDatabase,
  // SetConnectionString; the certificate becomes the exchange's), the
  // client's database check (DBConnectionExists with `dbconnection`), then
  // the command's work begun. A stop carries the reply those steps wrote.
  Stop Connect();
  // The same for a command that names no organisation: `orgnr` stands in
  // for its `orgnr`.
  Stop ConnectAs(std::string_view orgnr);
  // The organisation's database and certificate alone.
  Stop ConnectDatabase();

  // The command's work: its writes on database1, in a unit of its own begun
  // by Connect. The handler commits it where its writes are done, or rolls
  // it back; a failure, a new connect or the exchange's end rolls back what
  // was not committed. Both do nothing without a connect.
  void CommitWork();
  void RollBackWork() noexcept;

  // The clinic of a source row's KLINIKNR, checked: it exists, is active,
  // has an organisation number and a head of clinic, and a certificate of
  // one of the organisation slots is chosen for its organisation number.
  // A stop carries the refusal.
  Stop CheckClinic(int32_t kliniknr, ClinicRecord& clinic);

  // The certificate of the organisation slot of `orgnr` becomes the
  // exchange's (SetCertificateFromOrganisation with the command's text); false, with the
  // reply written when `reply` is given, when no slot has one.
  bool UseCertificateOf(std::string_view orgnr, std::string* reply = nullptr);
  // `serial` becomes the exchange's certificate (an organisation slot's own).
  void UseCertificate(std::string serial) { values_.certificateSerial = std::move(serial); }
  const std::string& CertificateSerial() const { return values_.certificateSerial; }
  // Whether the sends run the certificate expiry reminder (they do unless
  // told otherwise).
  void SetChecksCertificateExpiry(bool checks) { values_.checksCertificateExpiry = checks; }
  // What the expiry reminder found at the exchange's last send.
  const CertificateExpiry& ExpiryFinding() const { return values_.certificateExpiry; }

  // The journal row of a request about to be sent (DrawJournalRow): quick
  // requests are followed up by the quick fetch for their clinic.
  int32_t OpenJournal(const tanden::TandenMessageType& request, bool quick, int32_t kliniknr);
  // The journal row of a request that was made but not sent, carrying the
  // reply as its message.
  int32_t JournalUnsent(const tanden::TandenMessageType& request, const Reply& reply);
  // A request that goes under a journal row of an earlier attempt (its
  // request-id is that row's).
  void ReuseJournal(const tanden::TandenMessageType& request, int32_t journal);
  // The request whose request-id a failure is journaled under (set by the
  // three above; a handler that fails before journaling names it here, and
  // its failure then gets a journal row of its own).
  void Track(const tanden::TandenMessageType& request);
  // The journal row of the request in flight (0: none); FK's answer to it
  // clears that row's MESSAGESTATUS.
  int32_t JournalNumber() const { return values_.journalNumber; }

  const CommandParameters& Parameters() const { return parameters_; }
  const std::string& CommandText() const { return commandText_; }
  DataModule& Module() { return *dm_; }
  tanden::TandenPortType& Port() { return *port_; }
  const std::string& ProgramVersion() const { return services_.owner.programVersion; }

 private:
  AgencyExchange(const AgencyServices& services, CommandContext& context, FailurePolicy policy,
                 std::string commandText);
  Reply Fail(const FailurePolicy& policy, const std::exception& error, const Reply& replySoFar);
  Stop ConnectDatabaseOf(std::string_view orgnr);

  const AgencyServices& services_;
  CommandContext& context_;
  const FailurePolicy policy_;
  const std::string commandText_;
  const CommandParameters parameters_;
  std::unique_ptr<DataModule> dm_;
  // Before the client, whose party works on them.
  ExchangeValues values_;
  std::unique_ptr<TandenSoapClient> client_;
  std::unique_ptr<tanden::TandenPortType> port_;
  // Ends before the module whose connection it is on.
  std::optional<Transaction> work_;
  std::optional<std::string> trackedRequestId_;
};

}  // namespace vardbro
