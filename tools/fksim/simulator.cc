/*
 * Receives each SOAP request, checks it and decides the answer. HandleSoap parses the envelope and
 * hands an Exchange to Answer. Answer finds the operation by the request element, checks
 * namespace, action and schema, applies any scripted delay and outcome, and otherwise falls back
 * to the answer rules. Answers the rules mark as queued go into per-clinic queues that
 * AnswerGetMessage later takes from. Refusals become SOAP faults through Refuse, and Record writes
 * every exchange to the log stream and the received list. The control methods validate their input
 * with ControlError before touching the shared queues and script.
 */
#include "fksim/simulator.h"

#include <pugixml.hpp>
#include <sstream>

#include "fksim/answer_rules.h"
#include "fksim/request_error.h"
#include "fksim/soap_request.h"
#include "fksim/xml_names.h"
#include "tanden/model/document_text.h"
#include "tanden/model/elements.h"
#include "tanden/model/message_error.h"
#include "tanden/model/message_reader.h"
#include "tanden/model/message_writer.h"
#include "tanden/schema/tanden_schema.h"
#include "util/text.h"

namespace vardbro::fksim {
namespace {

// All-zero request-id used where no real one exists: in faults for unreadable requests, in
// QueueEmptyResponse, and when slots are checked outside any request.
constexpr std::string_view kNoRequest = "00000000-0000-0000-0000-000000000000";
// Text in scripted answers that is replaced by the request's request-id before anything else reads
// it.
constexpr std::string_view kRequestIdPlaceholder = "{request-id}";

// Linear lookup by the element's local name over the operation table; nullptr when no operation
// takes it.
const tanden::TandenOperation* OperationOfElement(std::string_view element) {
  for (const tanden::TandenOperation& operation : tanden::kTandenOperations) {
    if (operation.requestElement == element) return &operation;
  }
  return nullptr;
}

const tanden::TandenOperation* OperationNamed(std::string_view externalName) {
  for (const tanden::TandenOperation& operation : tanden::kTandenOperations) {
    if (operation.externalName == externalName) return &operation;
  }
  return nullptr;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  // Joined with newlines and no trailing newline; an empty list gives an empty string.
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
  return joined;
}

// A raw body kept for the received list: without the control characters XML
// cannot carry.
std::string Printable(std::string_view body) {
  std::string text(body);
  for (char& c : text) {
    // Control bytes other than tab, LF and CR become '?'. Bytes from 0x20 up, including UTF-8
    // sequences, are kept.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
  }
  return text;
}

pugi::xml_node ParseRoot(pugi::xml_document& document, const std::string& text) {
  // Failure is thrown as ControlError. Inside Answer this becomes a 500 fault; from the control
  // methods it propagates to their caller.
  if (!document.load_string(text.c_str(), tanden::kMessageParseOptions) || !document.document_element()) {
    throw ControlError("not a well-formed XML element: " + text);
  }
  return document.document_element();
}

// Answer elements are recognised by prefix alone. Any other scripted text is treated as a
// GetMessage slot.
bool IsAnswerElement(std::string_view name) { return name.starts_with("FK.TV."); }

}  // namespace

// Without an action, the check passes only when the hosts expect none for the operation. With one,
// it must equal the expected text exactly.
void Simulator::CheckAction(const tanden::TandenOperation& operation, const std::optional<std::string>& action) const {
  const std::string expected = hosts_.SoapAction(operation);
  if (!action && !expected.empty()) {
    throw RequestError("the Content-Type carries no action; " + std::string(operation.externalName) +
                       " needs action=\"" + expected + "\"");
  }
  if (action && *action != expected) {
    throw RequestError("the action \"" + *action + "\" is not that of " + std::string(operation.externalName) + " (\"" +
                       expected + "\")");
  }
}

// Carries one request through Answer and Refuse to Record. The record is filled step by step, so a
// fault still logs whatever had been read before it.
struct Simulator::Exchange {
  ClientIdentity client;
  SoapVersion version = SoapVersion::Soap12;
  const tanden::TandenOperation* operation = nullptr;
  std::string message;  // the request element, as a document of its own
  std::optional<std::string> action;
  ReceivedRequest record;
};

Simulator::Simulator(tanden::TandenHosts hosts, std::ostream& log, const Clock& clock)
    : hosts_(std::move(hosts)),
      typesNamespace_(hosts_.TypesNamespace()),
      validator_(tanden::TandenSchema(typesNamespace_)),
      log_(log),
      clock_(clock) {}

HttpAnswer Simulator::HandleSoap(std::string_view contentType, std::string_view body, const ClientIdentity& client) {
  Exchange exchange;
  // Time and client are recorded first so that even an unparseable request appears in the log.
  exchange.record.time = FormatClockTime(clock_.LocalNow());
  exchange.record.clientSubject = client.subject;
  exchange.record.clientSerial = client.serial;
  HttpAnswer answer;
  try {
    const SoapRequest request = ParseSoapRequest(contentType, body);
    exchange.version = request.version;
    exchange.message = request.message;
    exchange.action = request.action;
    exchange.record.message = request.message;
    exchange.record.attachmentForm = request.attachmentForm;
    exchange.record.attachmentBytes = request.attachmentBytes;
    answer = Answer(exchange);
  } catch (const RequestError& error) {
    // When the envelope itself could not be parsed, the raw body is kept instead, with control
    // characters replaced so the XML list can hold it.
    if (exchange.record.message.empty()) exchange.record.message = Printable(body);
    answer = Refuse(exchange, "400", error.what(), "");
  } catch (const std::exception& error) {
    // Any other exception is blamed on the simulator, as a Receiver fault with code 500.
    answer = Refuse(exchange, "500", std::string("the simulator failed: ") + error.what(), "");
  }
  // Record runs on every path after the answer is built, so the logged outcome is final.
  Record(exchange);
  return answer;
}

HttpAnswer Simulator::Answer(Exchange& exchange) {
  pugi::xml_document document;
  document.load_string(exchange.message.c_str(), tanden::kMessageParseOptions);
  const pugi::xml_node element = document.document_element();
  exchange.record.requestId = element.attribute("request-id").value();
  exchange.record.organizationNumber = element.attribute("organization-number").value();
  // The last direct child whose local name is clinic-id wins; nested elements are not searched.
  for (const pugi::xml_node child : element.children()) {
    if (LocalNameOf(child.name()) == "clinic-id") exchange.record.clinicId = Trim(child.text().get());
  }

  const std::string elementName(LocalNameOf(element.name()));
  exchange.operation = OperationOfElement(elementName);
  // Request-id, organization number and clinic-id are read before this check, so a fault for an
  // unknown element still carries them.
  if (!exchange.operation) throw RequestError("no operation of the service takes the element " + elementName);
  exchange.record.operation = std::string(exchange.operation->externalName);
  if (NamespaceOf(element) != typesNamespace_) {
    throw RequestError("the element " + elementName + " is in the namespace \"" + NamespaceOf(element) +
                       "\", not in \"" + typesNamespace_ + "\"");
  }
  // The action is checked only for the plain form; in the attachment form it is skipped.
  if (!exchange.record.attachmentForm) CheckAction(*exchange.operation, exchange.action);
  const std::vector<std::string> problems = validator_.Problems(exchange.message);
  if (!problems.empty()) {
    return Refuse(exchange, "400", "the request does not follow the schema", JoinLines(problems));
  }

  // The delay comes before the outcome is chosen. Wait returns early once Stop is called.
  Wait(script_.TakeDelay(exchange.record.operation));
  const std::optional<ScriptRule> scripted = script_.TakeOutcome(exchange.record.operation);
  // A scripted fault bypasses the rules and the queues: nothing is queued, and the error code is
  // the scripted one, not 400 or 500.
  if (scripted && scripted->kind == ScriptRule::Kind::Fault) {
    SoapFault fault;
    fault.reason = scripted->fault.reason;
    fault.requestId = exchange.record.requestId;
    fault.organizationNumber = exchange.record.organizationNumber;
    fault.errors.push_back(scripted->fault.error);
    exchange.record.outcome = "scripted fault " + scripted->fault.error.errorCode;
    return SoapFaultAnswer(exchange.version, fault, typesNamespace_);
  }
  // A raw answer skips ScriptedText, so it is neither parsed nor given a namespace; only the
  // placeholder is filled.
  if (scripted && scripted->raw) {
    exchange.record.outcome = "scripted raw answer";
    return RawAnswer(exchange.version, ReplaceAll(scripted->answer, kRequestIdPlaceholder, exchange.record.requestId));
  }
  try {
    // GetMessage is answered from the queues, not by the answer rules, and reads its scripted text
    // there.
    if (exchange.operation->name == "FK_TV_GetMessage") return AnswerGetMessage(exchange, scripted);

    std::optional<std::string> scriptedText;
    if (scripted) scriptedText = ScriptedText(scripted->answer, exchange.record.requestId);
    pugi::xml_document scriptedDocument;
    // Scripted text with an answer element replaces the whole reply. A slot instead falls through:
    // the rules still answer, and the slot replaces whatever they would queue.
    if (scriptedText && IsAnswerElement(ParseRoot(scriptedDocument, *scriptedText).name())) {
      exchange.record.outcome = "scripted answer " + std::string(scriptedDocument.document_element().name());
      return SoapAnswer(exchange.version, *scriptedText);
    }
    // nextNumber_ is passed by pointer, so whatever the rules do to it carries over from one
    // request to the next. today comes from the injected clock.
    RuleContext context{typesNamespace_, tanden::Date{}, &nextNumber_};
    const LocalDateTime now = clock_.LocalNow();
    context.today = tanden::Date{now.year, now.month, now.day};
    RuleOutcome outcome = ApplyAnswerRules(*exchange.operation, exchange.message, context);
    // A scripted slot is queued even when the rules queue nothing for this operation.
    if (scriptedText) outcome.queued = ReadSlot(*scriptedText);

    exchange.record.outcome = "answered " + std::string(exchange.operation->answerElement);
    if (outcome.queued) {
      // The queue is keyed by clinic-id. Without one, the request is refused with 500 and nothing
      // is queued.
      if (exchange.record.clinicId.empty()) {
        return Refuse(exchange, "500", "the request names no clinic-id whose queue the answer could go to", "");
      }
      exchange.record.outcome += ", queued " + QueuedSlotName(*outcome.queued) + " for clinic " +
                                 exchange.record.clinicId + (scripted ? " (scripted)" : "");
      queues_.Push(exchange.record.clinicId, std::move(*outcome.queued));
    }
    return SoapAnswer(exchange.version, outcome.answerElement);
  } catch (const RequestError& error) {
    return Refuse(exchange, "400", error.what(), "");
  } catch (const tanden::TandenMessageError& error) {
    return Refuse(exchange, "400", error.what(), "");
  } catch (const ControlError& error) {
    return Refuse(exchange, "500", std::string("the scripted answer cannot be sent: ") + error.what(), "");
  }
}

HttpAnswer Simulator::AnswerGetMessage(Exchange& exchange, const std::optional<ScriptRule>& scripted) {
  // A TandenMessageError thrown while reading reaches Answer's handler and becomes a 400 fault.
  const auto request = tanden::ReadMessageText<tanden::GetMessageRequest>(exchange.message);
  tanden::GetMessageResponse answer;
  answer.requestId = request.requestId;
  answer.organizationNumber = request.organizationNumber;
  if (scripted) {
    const std::string text = ScriptedText(scripted->answer, request.requestId);
    pugi::xml_document document;
    if (IsAnswerElement(ParseRoot(document, text).name())) {
      exchange.record.outcome = "scripted answer";
      return SoapAnswer(exchange.version, text);
    }
    // Only the slot part is assigned from the scripted slot, and the clinic's queue is left
    // untouched.
    static_cast<tanden::GetMessageResponseType&>(answer) = ReadSlot(text);
    exchange.record.outcome = "scripted " + QueuedSlotName(answer);
  } else {
    std::string wanted = request.messageRequestId.value_or("");
    // A blank or all-zero messageRequestId asks for the oldest queued answer. Any other value
    // picks the answer with that request-id, compared without regard to case.
    if (Trim(wanted).empty() || wanted == kNoRequest) wanted.clear();
    if (auto queued = queues_.Take(request.clinicId.Text(), wanted)) {
      static_cast<tanden::GetMessageResponseType&>(answer) = std::move(*queued);
      exchange.record.outcome = "delivered " + QueuedSlotName(answer) + " " + QueuedRequestId(answer);
    } else {
      // An empty queue, or no match, yields a QueueEmptyResponse carrying the all-zero request-id.
      answer.queueEmptyResponse.emplace().requestId = std::string(kNoRequest);
      exchange.record.outcome = "delivered QueueEmptyResponse";
    }
  }
  // Set again after every branch, so the reply always echoes the GetMessage request's own ids.
  answer.requestId = request.requestId;
  answer.organizationNumber = request.organizationNumber;
  return SoapAnswer(exchange.version, tanden::WriteMessageText(answer, typesNamespace_));
}

HttpAnswer Simulator::Refuse(Exchange& exchange, const std::string& code, const std::string& why,
                             const std::string& details) {
  SoapFault fault;
  // Only "500" maps to Receiver; every other code, "400" included, gives Sender.
  fault.code = code == "500" ? "Receiver" : "Sender";
  fault.reason = why;
  // A fault always carries a request-id, the all-zero one when the request's could not be read.
  fault.requestId = exchange.record.requestId.empty() ? std::string(kNoRequest) : exchange.record.requestId;
  // The organization number is echoed only when it is decimal text.
  if (tanden::IsDecimalText(exchange.record.organizationNumber)) {
    fault.organizationNumber = exchange.record.organizationNumber;
  }
  tanden::ErrorType& error = fault.errors.emplace_back();
  error.errorCode = code;
  error.errorText = why;
  if (!details.empty()) error.errorDetails = details;
  // For example, a schema failure with problems p1 and p2 is logged as "fault: the request does
  // not follow the schema (p1\np2)".
  exchange.record.outcome = "fault: " + why + (details.empty() ? "" : " (" + details + ")");
  return SoapFaultAnswer(exchange.version, fault, typesNamespace_);
}

std::string Simulator::ScriptedText(const std::string& text, const std::string& requestId) const {
  const std::string filled = ReplaceAll(text, kRequestIdPlaceholder, requestId);
  pugi::xml_document document;
  pugi::xml_node root = ParseRoot(document, filled);
  // An unprefixed root without its own xmlns gets the types namespace, so a script may omit it. A
  // prefixed root is left as it is.
  if (!root.attribute("xmlns") && PrefixOf(root.name()).empty()) {
    root.append_attribute("xmlns") = typesNamespace_.c_str();
  }
  // Returns the element serialised on its own, with the placeholder already filled.
  return tanden::StandaloneElementText(root);
}

tanden::GetMessageResponseType Simulator::ReadSlot(const std::string& slotText) const {
  // The slot is wrapped in a GetMessageResponse with the all-zero request-id, so the schema
  // validator and the reader can treat it as a whole answer.
  const std::string wrapped = "<FK.TV.GetMessageResponse xmlns=\"" + typesNamespace_ + "\" request-id=\"" +
                              std::string(kNoRequest) + "\">" + slotText + "</FK.TV.GetMessageResponse>";
  const std::vector<std::string> problems = validator_.Problems(wrapped);
  if (!problems.empty()) throw ControlError("not a valid GetMessage slot: " + JoinLines(problems));
  tanden::GetMessageResponseType slots = tanden::ReadMessageText<tanden::GetMessageResponse>(wrapped);
  // No slot or several slots are refused here even when the schema accepts them.
  if (QueuedSlotCount(slots) != 1) throw ControlError("not one GetMessage slot: " + slotText);
  return slots;
}

// Checks a scripted answer when it is added, with the placeholder filled by the all-zero id. An
// answer element is validated against the schema; anything else must read as exactly one slot.
void Simulator::CheckAnswerText(const std::string& text) const {
  const std::string filled = ScriptedText(text, std::string(kNoRequest));
  pugi::xml_document document;
  if (!IsAnswerElement(ParseRoot(document, filled).name())) {
    ReadSlot(filled);
    return;
  }
  const std::vector<std::string> problems = validator_.Problems(filled);
  if (!problems.empty()) throw ControlError("not a valid answer element: " + JoinLines(problems));
}

void Simulator::Enqueue(const std::string& clinic, const std::string& slotText) {
  // The clinic is trimmed both for this check and for the queue key, so " 12 " and "12" share a
  // queue.
  if (Trim(clinic).empty()) throw ControlError("the clinic is missing");
  // A slot queued by hand has no request yet, so its placeholder gets the all-zero id.
  tanden::GetMessageResponseType slot = ReadSlot(ScriptedText(slotText, std::string(kNoRequest)));
  {
    // logMutex_ keeps these lines from interleaving with Record's lines written from request
    // threads.
    const std::lock_guard lock(logMutex_);
    log_ << FormatClockTime(clock_.LocalNow()) << " control: queued " << QueuedSlotName(slot) << " "
         << QueuedRequestId(slot) << " for clinic " << Trim(clinic) << std::endl;
  }
  queues_.Push(std::string(Trim(clinic)), std::move(slot));
}

void Simulator::AddScript(ScriptRule rule) {
  // "*" matches every operation. Any other name must be an external name from the operation table.
  if (rule.operation != "*" && !OperationNamed(rule.operation)) {
    throw ControlError("no operation is named \"" + rule.operation +
                       "\" (use the external name, e.g. FK.TV.GetMessage)");
  }
  if (rule.times < 0) throw ControlError("times must not be negative");
  if (rule.delay.count() < 0) throw ControlError("the delay must not be negative");
  // Raw answers are not checked at all. Other answers are validated now, so a bad script is
  // refused when added rather than on the request it would serve.
  if (rule.kind == ScriptRule::Kind::Answer && !rule.raw) CheckAnswerText(rule.answer);
  if (rule.kind == ScriptRule::Kind::Fault && rule.fault.error.errorCode.empty()) {
    throw ControlError("a scripted fault needs an error code");
  }
  script_.Add(std::move(rule));
}

// Each of the three is cleared under its own lock, not all at once. nextNumber_ is not reset.
void Simulator::Reset() {
  queues_.Clear();
  script_.Clear();
  received_.Clear();
}

// stopping_ is set under the mutex before notifying, so a waiter checking its predicate cannot
// miss it. Every scripted delay in progress then ends early.
void Simulator::Stop() {
  const std::lock_guard lock(stopMutex_);
  stopping_ = true;
  stopped_.notify_all();
}

void Simulator::Wait(std::chrono::milliseconds delay) {
  if (delay.count() == 0) return;
  // delayed_ counts requests that are currently in a scripted delay.
  ++delayed_;
  std::unique_lock lock(stopMutex_);
  // Returns after the delay, or as soon as stopping_ is set. After Stop, later delays return at
  // once.
  stopped_.wait_for(lock, delay, [this] { return stopping_; });
  --delayed_;
}

void Simulator::Record(Exchange& exchange) {
  {
    const std::lock_guard lock(logMutex_);
    // One line per request: time, operation or "(unrecognised request)", ids, attachment bytes
    // only in the attachment form, client subject and outcome.
    const ReceivedRequest& r = exchange.record;
    log_ << r.time << " " << (r.operation.empty() ? "(unrecognised request)" : r.operation)
         << " request-id=" << r.requestId << " clinic-id=" << r.clinicId
         << (r.attachmentForm ? " attachment-bytes=" + std::to_string(r.attachmentBytes) : std::string())
         << " client=\"" << r.clientSubject << "\": " << r.outcome << std::endl;
  }
  // The record is moved into the received list only after the log line is written from it.
  received_.Add(std::move(exchange.record));
}

}  // namespace vardbro::fksim
