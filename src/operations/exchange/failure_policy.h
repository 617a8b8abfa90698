#pragma once

#include <cstdint>
#include <string>

namespace vardbro {

// How one handler's failure becomes its reply, its report and its journal
// record. The handlers differ only in these few points; the conversion
// itself (failure_conversion.h) is the same for all.
struct FailurePolicy {
  // The routine named in the report: "Error in " + handlerName + ": ".
  std::string handlerName{};
  // Put in front of the failure's own reply, as "ERROR: " + sentence + CR + CR
  // (for example "Det gick inte att skicka ersättningskravet till FK!").
  // Empty: the failure's reply stands alone.
  std::string failureSentence{};

  enum class Form {
    // A fault: its FaultText; another failure: "ERROR: " + message + ", " +
    // the reply so far. Both behind the failure sentence.
    Standard,
    // As Standard, but the fault is logged as "1 error raised" and answered
    // with FK's error code, text and details behind the failure sentence;
    // another failure is not given the sentence; the journal message is
    // "ERROR: " + the fault detail.
    FaultCodeAndText,
    // The validation at the cash desk: a fault answered with its FaultText
    // alone, another failure with the sentence and the message; the report
    // holds the message alone.
    CashDesk,
    // The patient check asked for by a command: a fault answered with its
    // FaultText and reported as the fault's log text + ": " + that reply
    // (the reply is the journal message too); another failure answered
    // "ERROR: " + message.
    PatientCheck,
    // A registration: a fault reported as "ERROR: " + the "1 error raised"
    // log text and answered "ERROR: " + FaultText, another failure answered
    // "ERROR: " + message; both behind the failure sentence.
    Registration,
    // A patient check of a batch run, whose result only the run reads: a
    // fault gives "<error-code>" + FK's code + "</error-code>," (the run
    // registers a patient FK does not know, code 221) with FK's error text
    // as the journal message; another failure its message.
    BatchPatientCheck,
    // The connectivity test: any failure answered "ERROR: " + the kind of
    // failure + " error raised, with message: " + message.
    ConnectivityTest,
    // One row of a batch run that sends pre-assessments: a fault is
    // journaled with its "1 error raised" log text and FK's error details as
    // the message, another failure with a "2 error raised" log text.
    BatchRow,
  };
  Form form = Form::Standard;

  // Where LogError files the report.
  std::string logFile = "GeneralError_";
  uint16_t category = 0;
  // Whether the failure is recorded in the FK journal (RecordJournalFailure).
  bool journalFailure = true;
  // Whether the certificate expiry warning, when the exchange raised one, is
  // appended to the failure's reply.
  bool appendCertificateWarning = false;
};

}  // namespace vardbro
