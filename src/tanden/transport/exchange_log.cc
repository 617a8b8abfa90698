/*
 * Writes each SOAP request and answer to the program's logs, choosing an event-log category and a
 * file prefix by searching the text for FK message names. The bytes are converted to UTF-8 first.
 * They go to the event log when it is enabled, and to the daily file when it is not or when file
 * logging is forced.
 */
#include "tanden/transport/exchange_log.h"

#include <string>

#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kEmptyRequestId = "request-id=\"00000000-0000-0000-0000-000000000000\"";

void Log(EventReporting& reporting, std::string_view bytes, uint16_t category, std::string_view prefix) {
  const std::string text = ExternalTextToUtf8(bytes);
  if (reporting.EventLogEnabled()) reporting.EventLog().LogInfo(text, category);
  // Without a logger the file copy is dropped.
  if (!reporting.EventLogEnabled() || reporting.AlwaysLogToFile()) {
    if (DailyLogger* logger = reporting.Logger()) logger->Log(prefix, text);
  }
}

bool IsGetMessageAnswer(std::string_view answer) { return Contains(answer, "FK.TV.GetMessageResponse"); }

}  // namespace

uint16_t RequestLogCategory(std::string_view request) {
  if (Contains(request, "FK.TV.ValidateClaimRequest")) return 8;
  if (Contains(request, "FK.TV.SubmitClaimRequest")) return 9;
  return 5;
}

std::string_view RequestLogPrefix(std::string_view request) {
  // Checked first, so a SendAttachment request gets its own prefix though its category stays 5.
  if (Contains(request, "FK.TV.SendAttachmentRequest.v2")) return "SendAttachmentRequest_";
  if (Contains(request, "FK.TV.ValidateClaimRequest")) return "ValidateClaimRequest_";
  if (Contains(request, "FK.TV.SubmitClaimRequest")) return "SubmitClaimRequest_";
  return "XML_BeforeExecute_";
}

uint16_t AnswerLogCategory(std::string_view answer) {
  if (!IsGetMessageAnswer(answer)) return 6;
  // A GetMessage answer containing kEmptyRequestId gets 10 and the Empty_ prefix below; any other
  // GetMessage answer gets 11.
  return Contains(answer, kEmptyRequestId) ? 10 : 11;
}

std::string_view AnswerLogPrefix(std::string_view answer) {
  if (!IsGetMessageAnswer(answer)) return "XML_AfterExecute_";
  return Contains(answer, kEmptyRequestId) ? "Empty_GetMessageResponse_" : "GetMessageResponse_";
}

void LogRequest(EventReporting& reporting, std::string_view request) {
  Log(reporting, request, RequestLogCategory(request), RequestLogPrefix(request));
}

void LogAnswer(EventReporting& reporting, std::string_view answer) {
  Log(reporting, answer, AnswerLogCategory(answer), AnswerLogPrefix(answer));
}

}  // namespace vardbro
