/*
 * Turns an exception thrown while a handler talks to FK into the reply the client gets, the log
 * text, the journal message and the error report, worded by the handler's FailurePolicy form.
 * ConvertFailure hands the work to ConvertedUnderForm, which runs one builder per form. Each
 * builder checks first whether the error is a fault from FK and then falls back on the exception's
 * message. ConvertFailure then fills the report from handlerName and the log text wherever the
 * form left the report empty.
 */
#include "operations/exchange/failure_conversion.h"

#include "db/odbc/database_error.h"
#include "tanden/model/message_error.h"
#include "tanden/transport/remote_fault.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {

namespace {

// FaultText as a reply value.
Reply FaultReply(const ERemotableException& fault) { return Reply::ErrorLine(FaultText(fault)); }

// The lead is appended straight after the class name with no space, so each caller brings its own
// spacing: "error raised, …" yields "ERemotableExceptionerror raised", while " error raised, …"
// yields "ERemotableException error raised".
std::string FaultLogText(const ERemotableException& fault, std::string_view lead) {
  return ExceptionClassName(fault) + std::string(lead) + fault.Message() + " Actor: " + fault.FaultActor() +
         " code:" + fault.FaultCode() + " detail" + fault.FaultDetail();
}

// "ERROR: " + sentence + CR + CR + the reply line, or the reply alone.
Reply BehindSentence(const std::string& sentence, const Reply& reply) {
  // Forms whose policy has no failureSentence get the inner reply unchanged rather than one
  // opening with two bare carriage returns.
  if (sentence.empty()) return reply;
  return Reply::Error(sentence + "\r\r" + reply.WireText());
}

// A fault goes behind the policy's sentence. Any other error appends the reply the handler had so
// far after ", ", so Reply::Ok() gives "…behandlingar, OK:". An empty reply so far adds nothing.
ConvertedFailure Standard(const FailurePolicy& policy, const std::exception& error, const Reply& replySoFar) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    return {BehindSentence(policy.failureSentence, FaultReply(*fault)),
            FaultLogText(*fault, "error raised, with message: "), "", ""};
  }
  const std::string soFar = replySoFar.WireText();
  const Reply reply =
      Reply::Error(soFar.empty() ? std::string(error.what()) : std::string(error.what()) + ", " + soFar);
  return {BehindSentence(policy.failureSentence, reply), ErrorRaisedText(error), "", ""};
}

// Unlike Standard, the fault reply here always starts with failureSentence and "\r\r", even when
// the sentence is empty. The journal receives the whole fault detail after "ERROR: ".
ConvertedFailure FaultCodeAndText(const FailurePolicy& policy, const std::exception& error, const Reply& replySoFar) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    const std::string_view detail = fault->FaultDetail();
    const Reply reply =
        Reply::Error(policy.failureSentence + "\r\rFelkod: " + std::string(ElementText(detail, "error-code")) +
                     "\rFelmeddelande: " + std::string(ElementText(detail, "error-text")) + "; " +
                     std::string(ElementText(detail, "error-details")));
    return {reply, FaultLogText(*fault, "1 error raised, with message: "), "ERROR: " + fault->FaultDetail(), ""};
  }
  // The sentence is left out. The reply so far always follows ", ", even when its wire text is
  // empty.
  return {Reply::Error(std::string(error.what()) + ", " + replySoFar.WireText()), ErrorRaisedText(error), "", ""};
}

// A fault's log text is only the fault's own message, such as "Felaktigt anrop", with no class
// name, actor or code.
ConvertedFailure CashDesk(const FailurePolicy& policy, const std::exception& error) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    return {FaultReply(*fault), error.what(), "", ""};
  }
  return {Reply::Error(policy.failureSentence + "\r\r" + error.what()), error.what(), "", ""};
}

// Only this branch fills report itself, as logText + ": " + the reply, so ConvertFailure keeps it.
// The journal message is the reply the client got.
ConvertedFailure PatientCheck(const std::exception& error) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    const Reply reply = FaultReply(*fault);
    const std::string logText = FaultLogText(*fault, " error raised, with message: ");
    return {reply, logText, reply.WireText(), logText + ": " + reply.WireText()};
  }
  return {Reply::Error(error.what()), ErrorRaisedText(error), "", ""};
}

// The fault log is prefixed "ERROR: ", so the report reads "Error in RegisterPatient: ERROR:
// ERemotableException1 …".
ConvertedFailure Registration(const FailurePolicy& policy, const std::exception& error) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    return {BehindSentence(policy.failureSentence, FaultReply(*fault)),
            "ERROR: " + FaultLogText(*fault, "1 error raised, with message: "), "", ""};
  }
  return {BehindSentence(policy.failureSentence, Reply::Error(error.what())), ErrorRaisedText(error), "", ""};
}

ConvertedFailure BatchPatientCheck(const std::exception& error) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    const std::string_view detail = fault->FaultDetail();
    return {Reply::Error("<error-code>" + std::string(ElementText(detail, "error-code")) + "</error-code>,"),
            FaultLogText(*fault, " error raised, with message: "), std::string(ElementText(detail, "error-text")), ""};
  }
  return {Reply::Error(error.what()), ErrorRaisedText(error), "", ""};
}

ConvertedFailure BatchRow(const std::exception& error) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    return {FaultReply(*fault), FaultLogText(*fault, "1 error raised, with message: "),
            std::string(ElementText(fault->FaultDetail(), "error-details")), ""};
  }
  return {Reply::Error(error.what()), ExceptionClassName(error) + "2 error raised, with message: " + error.what(), "",
          ""};
}

// FailurePolicy::Form::Standard, and any form value not listed here, leaves the switch and gets
// Standard.
ConvertedFailure ConvertedUnderForm(const FailurePolicy& policy, const std::exception& error, const Reply& replySoFar) {
  switch (policy.form) {
    case FailurePolicy::Form::FaultCodeAndText:
      return FaultCodeAndText(policy, error, replySoFar);
    case FailurePolicy::Form::CashDesk:
      return CashDesk(policy, error);
    case FailurePolicy::Form::PatientCheck:
      return PatientCheck(error);
    case FailurePolicy::Form::Registration:
      return Registration(policy, error);
    case FailurePolicy::Form::BatchPatientCheck:
      return BatchPatientCheck(error);
    case FailurePolicy::Form::BatchRow:
      return BatchRow(error);
    case FailurePolicy::Form::ConnectivityTest:
      // The reply and the log carry the same text, the class name followed by the message.
      return {Reply::Error(ErrorRaisedText(error)), ErrorRaisedText(error), "", ""};
    case FailurePolicy::Form::Standard:
      break;
  }
  return Standard(policy, error, replySoFar);
}

}  // namespace

ConvertedFailure ConvertFailure(const FailurePolicy& policy, const std::exception& error, const Reply& replySoFar) {
  ConvertedFailure failure = ConvertedUnderForm(policy, error, replySoFar);
  // The report is empty in every case except a PatientCheck fault, so this line builds it for all
  // other cases.
  if (failure.report.empty()) failure.report = "Error in " + policy.handlerName + ": " + failure.logText;
  return failure;
}

// The casts run in order and the first match names the error. If one listed type derives from
// another, the check that comes first wins.
std::string ExceptionClassName(const std::exception& error) {
  if (dynamic_cast<const ERemotableException*>(&error)) return "ERemotableException";
  if (dynamic_cast<const DatabaseError*>(&error)) return "EDatabaseError";
  if (dynamic_cast<const ResponseTimeoutError*>(&error)) return "EResponseTimeout";
  if (dynamic_cast<const SoapTransportError*>(&error)) return "ESOAPHTTPException";
  if (dynamic_cast<const CertificateError*>(&error)) return "ECertificateError";
  if (dynamic_cast<const tanden::TandenMessageError*>(&error)) return "ETandenMessageError";
  return "Exception";
}

std::string ErrorRaisedText(const std::exception& error) {
  return ExceptionClassName(error) + " error raised, with message: " + error.what();
}

}  // namespace vardbro
