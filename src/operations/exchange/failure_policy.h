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
    kStandard,
    // As kStandard, but the fault is logged as "1 error raised" and answered
    // with FK's error code, text and details behind the failure sentence;
    // another failure is not given the sentence; the journal message is
    // "ERROR: " + the fault detail.
    kFaultCodeAndText,
    // The validation at the cash desk: a fault answered with its FaultText
    // alone, another failure with the sentence and the message; the report
    // holds the message alone.
    kCashDesk,
  };
  Form form = Form::kStandard;

  // Where Log_Error files the report.
  std::string logFile = "GeneralError_";
  uint16_t category = 0;
  // Whether the failure is recorded in the FK journal (FK_Write_DB3).
  bool journalFailure = true;
  // Whether the certificate expiry warning, when the exchange raised one, is
  // appended to the failure's reply.
  bool appendCertificateWarning = false;
};

}  // namespace vardbro
