#pragma once

#include <string>

namespace vardbro {

// The values that belong to one command (or one batch step or fetch run)
// while it is handled. The dispatcher fills them and hands them down to the
// handler, the database layer and the agency transport; they are never kept
// in a shared field, so concurrent commands cannot see each other's values.
struct CommandContext {
  // The parameter "orgnr", or "requestid" when that is empty.
  std::string organisationNumber;
  // The connection string sent with the command (after "connectionstring="),
  // with "/" after the first "Data Source=" turned into "\"; empty when the
  // command sent none or one without "Data Source=".
  std::string clientConnectionString;
  // "Timer_FetchAllMessages": the request whose answer the caller waits for,
  // and the answer's id once the fetch meets it.
  std::string requestId;
  std::string responseId;
  // The total of the fetch run's answer counters.
  int fetchCounterTotal = 0;
};

}  // namespace vardbro
