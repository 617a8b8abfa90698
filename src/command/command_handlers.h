#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "command/reply.h"
#include "host/command_context.h"

namespace vardbro {

// One command as a handler sees it: the document as received (still in its
// encrypted form when it came so; handlers read it through DecodeData) and
// the per-command values.
struct CommandRequest {
  std::string document;
  CommandContext& context;
};

// A handler returns its reply (Reply::None when it writes no reply line).
// Exceptions it lets out become the dispatcher's "ERROR: Unknown error: "
// reply (or the row's own error text).
using CommandHandler = std::function<Reply(CommandRequest&)>;

// The agency operations that the dispatch table hands commands to. The
// layers that build them register here; a command whose operation is not
// registered is answered with an error, never with "OK:".
enum class Operation {
  ConnectivityTest,  // "Check_Connection2"
  ValidateClaimDoneTreatment,
  SubmitClaimKundkorg,
  KassaValidateClaim,
  CheckPatient,
  ValidateTreatmentPlan,  // "Validate_Claim"
  ReverseClaim,
  RegisterPatient,
  PreAssessmentClaim,
  Roundtrip,
  FetchAllMessages,  // "Timer_FetchAllMessages"; fills responseId and fetchCounterTotal
  SendAttachment,
  ReadVemla,
};

class CommandHandlers {
 public:
  void Register(Operation operation, CommandHandler handler);
  // The handler's reply, or the "not available" error when none is registered.
  Reply Run(Operation operation, std::string_view commandName, CommandRequest& request) const;

 private:
  std::map<Operation, CommandHandler> handlers_;
};

}  // namespace vardbro
