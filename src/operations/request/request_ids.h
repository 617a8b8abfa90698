#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/clock.h"

// The ids a request travels under and the id its journal row is kept under.
namespace vardbro {

// A new request-id: a random (version 4) GUID in lower case, 36 characters,
// 8-4-4-4-12 hexadecimal digits without braces, from the system's random
// source.
std::string NewRequestId();

// The REQUESTID of a journal row that records a failure: the request's own
// request-id whenever a request with one exists, whatever its type, so that
// the error stays linked to what was (or was about to be) sent; otherwise
// "ER" followed by the local date and time "yyyy-mm-dd hh:nn:ss".
std::string JournalRequestId(std::optional<std::string_view> requestId, const Clock& clock);

}  // namespace vardbro
