#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fksim/message_queues.h"
#include "fksim/received_log.h"
#include "fksim/script.h"
#include "fksim/soap_response.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/schema/schema_validator.h"
#include "util/clock.h"

// The agency's TANDEN service as the simulator plays it, apart from the
// network: it takes a request's Content-Type and body and gives the HTTP
// answer, and it takes the control interface's orders.
namespace vardbro::fksim {

// The client as its TLS certificate names it.
struct ClientIdentity {
  std::string subject;
  std::string serial;
};

// An order of the control interface that cannot be carried out; the message
// says why.
class ControlError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class Simulator {
 public:
  // `log` receives one line per request. `clock` gives "today" for the
  // answer rules.
  Simulator(tanden::TandenHosts hosts, std::ostream& log, const Clock& clock = Clock::System());

  // Checks the request (envelope, attachment packaging, action, schema),
  // waits when a delay is scripted, and answers: as scripted, from the
  // clinic's queue for GetMessage, or by the answer rules. Every refusal is a
  // SOAP fault with an FK.TV.ErrorResponse detail. Safe to call from several
  // threads.
  HttpAnswer HandleSoap(std::string_view contentType, std::string_view body, const ClientIdentity& client);

  // Queues `slotText`, one GetMessage slot element ("<SubmitClaimResponse.v3
  // request-id=…>…"), in the types namespace when it declares none, for the
  // clinic. Throws ControlError when it is not a valid slot.
  void Enqueue(const std::string& clinic, const std::string& slotText);
  // Throws ControlError for an unknown operation, a negative count or delay,
  // or a scripted answer that is not a valid answer element or slot.
  void AddScript(ScriptRule rule);
  std::string ReceivedDocument() const { return received_.Document(); }
  std::size_t QueueSize(const std::string& clinic) const { return queues_.Size(clinic); }
  // How many requests are held in a scripted delay now: a test knows that a
  // request is under way before its answer comes.
  int Delayed() const { return delayed_.load(); }
  // Empties the queues, the script and the received list.
  void Reset();
  // Ends scripted delays at once, so that the server can stop.
  void Stop();

  const std::string& TypesNamespace() const { return typesNamespace_; }

 private:
  struct Exchange;

  HttpAnswer Answer(Exchange& exchange);
  void CheckAction(const tanden::TandenOperation& operation, const std::optional<std::string>& action) const;
  HttpAnswer AnswerGetMessage(Exchange& exchange, const std::optional<ScriptRule>& scripted);
  HttpAnswer Refuse(Exchange& exchange, const std::string& code, const std::string& why, const std::string& details);
  // An answer element or slot with "{request-id}" filled in and the types
  // namespace declared.
  std::string ScriptedText(const std::string& text, const std::string& requestId) const;
  tanden::GetMessageResponseType ReadSlot(const std::string& slotText) const;
  void CheckAnswerText(const std::string& text) const;
  void Wait(std::chrono::milliseconds delay);
  void Record(Exchange& exchange);

  const tanden::TandenHosts hosts_;
  const std::string typesNamespace_;
  const tanden::SchemaValidator validator_;
  std::ostream& log_;
  const Clock& clock_;

  MessageQueues queues_;
  Script script_;
  ReceivedLog received_;
  std::atomic<std::int64_t> nextNumber_{500000001};
  std::atomic<int> delayed_{0};

  std::mutex logMutex_;
  std::mutex stopMutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

}  // namespace vardbro::fksim
