#pragma once

#include <cstdint>
#include <string_view>

#include "host/logging/event_reporting.h"

// The log of every request to FK and every answer: an information event with
// a category when the event log is enabled, and the daily file of a prefix
// when it is not or AlwaysLogToFile is on. Category and prefix follow from
// plain substring tests on the text, in the order below.
namespace vardbro {

// 8 for a validation, 9 for a submission, otherwise 5.
uint16_t RequestLogCategory(std::string_view request);
// "SendAttachmentRequest_", "ValidateClaimRequest_", "SubmitClaimRequest_",
// otherwise "XML_BeforeExecute_".
std::string_view RequestLogPrefix(std::string_view request);
// 6 for an answer other than GetMessage, 10 for an empty GetMessage answer
// (the all-zero request-id), otherwise 11.
uint16_t AnswerLogCategory(std::string_view answer);
// "XML_AfterExecute_", "Empty_GetMessageResponse_" or "GetMessageResponse_".
std::string_view AnswerLogPrefix(std::string_view answer);

// Texts that are no valid UTF-8 are logged as Windows-1252.
void LogRequest(EventReporting& reporting, std::string_view request);
void LogAnswer(EventReporting& reporting, std::string_view answer);

}  // namespace vardbro
