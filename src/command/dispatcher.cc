#include "command/dispatcher.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "command/command_text.h"
#include "host/registry/settings.h"
#include "host/telemetry/program_metrics.h"
#include "util/password_mask.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Rows of the dispatch table that an agency operation answers, in the order
// of the table; the dispatcher's own rows stand between them (see Dispatch).
struct OperationRow {
  std::string_view name;
  Operation operation;
};

// How a document that no row takes is counted.
constexpr std::string_view kUnknownCommand = "unknown";

// "Check_Connection2" asks for the connectivity test; it is tested before
// "Check_Connection", which every such document also contains, so that it
// reaches the test instead of the plain answer.
constexpr std::string_view kConnectivityTest = "Check_Connection2";

bool HasAgencyError(const Reply& reply) { return reply.Failed() || Contains(reply.WireText(), "<error-code>"); }

// "ERROR: " and the reply line from the character after its first comma (the
// whole line when it has none).
Reply ErrorFromReply(const Reply& reply) {
  const std::string line = reply.WireText();
  const size_t comma = line.find(',');
  return Reply::Error(comma == std::string::npos ? line : line.substr(comma + 1));
}

}  // namespace

CommandDispatcher::CommandDispatcher(CommandHost& module, const CommandCipher& cipher, const CommandHandlers& handlers)
    : module_(module), cipher_(cipher), handlers_(handlers) {}

std::string CommandDispatcher::HTTPServerNorvidaFKCommandGet(std::string_view received) const {
  const auto arrived = std::chrono::steady_clock::now();
  DecodedDocument decoded{std::string(received), false};
  Reply reply = Reply::None();
  // Named by the row that took the command, also when its handler throws.
  std::string_view command = kUnknownCommand;
  try {
    decoded = DecodeDocument(cipher_, received);
    const CommandParameters parameters(decoded.document);
    CommandContext context;
    context.organisationNumber = parameters.Value("orgnr");
    if (context.organisationNumber.empty()) context.organisationNumber = parameters.Value("requestid");
    context.clientConnectionString = GlobalAnslutningFrom(parameters.ConnectionString());
    module_.Reporting().AddToMessageList(MaskPasswords(decoded.document));
    reply = Dispatch(decoded.document, context, command);
  } catch (const std::exception& error) {
    reply = Reply::Error("Unknown error: " + MaskPasswords(error.what()));
  }
  const std::string line = reply.WireText();
  std::string encoded = EncodeReply(cipher_, line, decoded.encrypted);
  module_.Reporting().Metrics().CommandServed(command, line.starts_with("OK:") ? outcome::kOk : outcome::kError,
                                              std::chrono::steady_clock::now() - arrived);
  return encoded;
}

Reply CommandDispatcher::Dispatch(const std::string& document, CommandContext& context,
                                  std::string_view& command) const {
  // Every row begins with this test and the first one found decides, so the
  // name it takes is the name of the row that runs.
  const auto has = [&document, &command](std::string_view name) {
    if (!Contains(document, name)) return false;
    command = name;
    return true;
  };
  if (has(kConnectivityTest)) return Run(Operation::ConnectivityTest, kConnectivityTest, document, context);
  if (has("Check_Connection")) return Reply::Ok();
  static constexpr OperationRow kClaimRows[] = {
      {"Validate_Claim_Done_Treatment", Operation::ValidateClaimDoneTreatment},
      {"Submit_Claim_Kundkorg", Operation::SubmitClaimKundkorg},
      {"Kassa_Validate_Claim", Operation::KassaValidateClaim},
  };
  for (const OperationRow& row : kClaimRows) {
    if (has(row.name)) return Run(row.operation, row.name, document, context);
  }
  if (has("Check_Patient")) return CheckPatientSequence(document, context);
  if (has("Validate_Claim")) return Run(Operation::ValidateTreatmentPlan, "Validate_Claim", document, context);
  if (has("Reverse_Claim")) return Run(Operation::ReverseClaim, "Reverse_Claim", document, context);
  if (has("Submit_Claim")) {
    return Reply::Error(
        "\"Submit_Claim\" - Detta funktionsanrop har utgått. Kontrollera din version av Sirka/Vardbro!");
  }
  if (has("Set_FKRelease")) return SetFKRelease(CommandParameters(document).Value("newversion"));
  if (has("Get_FKRelease")) return Reply::Ok(std::to_string(module_.FKRelease()));
  if (has("Get_Loggdir")) return Reply::Ok(module_.Reporting().LoggDir());
  if (has("Get_Version")) return Reply::Ok(module_.ProgramVersion());
  static constexpr OperationRow kLaterRows[] = {
      {"Register_Patient", Operation::RegisterPatient},
      {"Pre_Assessment_Claim", Operation::PreAssessmentClaim},
      {"Roundtrip", Operation::Roundtrip},
  };
  for (const OperationRow& row : kLaterRows) {
    if (has(row.name)) return Run(row.operation, row.name, document, context);
  }
  if (has("Timer_FetchAllMessages")) return FetchAllMessages(document, context);
  if (has("SendAttachment")) return SendAttachment(document, context);
  if (has("Read_Vemla")) return Run(Operation::ReadVemla, "Read_Vemla", document, context);
  return Reply::Error("Unknown command: " + MaskPasswords(document));
}

Reply CommandDispatcher::Run(Operation operation, std::string_view commandName, const std::string& document,
                             CommandContext& context) const {
  CommandRequest request{document, context};
  return handlers_.Run(operation, commandName, request);
}

Reply CommandDispatcher::CheckPatientSequence(const std::string& document, CommandContext& context) const {
  const Reply check = Run(Operation::CheckPatient, "Check_Patient", document, context);
  if (!Contains(check.Text(), "Patienten kunde inte hittas")) return check;
  const Reply registration = Run(Operation::RegisterPatient, "Register_Patient", document, context);
  if (HasAgencyError(registration)) return ErrorFromReply(registration);
  const Reply again = Run(Operation::CheckPatient, "Check_Patient", document, context);
  if (Contains(again.Text(), "<error-code>")) return ErrorFromReply(again);
  // A second check that failed otherwise must not read as a success.
  return again.Failed() ? again : Reply::Ok();
}

Reply CommandDispatcher::FetchAllMessages(const std::string& document, CommandContext& context) const {
  try {
    context.requestId = CommandParameters(document).Value("requestid");
    context.responseId.clear();
    context.fetchCounterTotal = 0;
    const Reply reply = Run(Operation::FetchAllMessages, "Timer_FetchAllMessages", document, context);
    if (HasAgencyError(reply)) return reply;
    return Reply::Ok(std::to_string(std::max(1, context.fetchCounterTotal)) + "," + context.responseId);
  } catch (const std::exception& error) {
    return Reply::Error(std::string("Det gick inte att hämta ersättningsinformation från FK! ") + error.what());
  }
}

Reply CommandDispatcher::SendAttachment(const std::string& document, CommandContext& context) const {
  try {
    return Run(Operation::SendAttachment, "SendAttachment", document, context);
  } catch (const std::exception& error) {
    return Reply::Error(std::string("Det gick inte att skicka bifogade filer till FK! ") + error.what());
  }
}

Reply CommandDispatcher::SetFKRelease(std::string_view newVersion) const {
  if (const int release = ParseInteger(newVersion).value_or(1); release > 1) {
    // The number itself: the blanks and controls that parsing passes over
    // have no place in the settings.
    WriteSetting("\\FKVersion", "CurrentVersion", std::to_string(release));
    WriteSetting("\\FKVersion", "NextVersionDate", "");
    module_.SetFKVersion();
  }
  return Reply::Ok(std::to_string(module_.FKRelease()));
}

}  // namespace vardbro
