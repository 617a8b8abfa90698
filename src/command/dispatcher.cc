#include "command/dispatcher.h"

#include <algorithm>
#include <exception>

#include "command/command_text.h"
#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Rows of the dispatch table that an agency operation answers, in the order
// of the table; the dispatcher's own rows stand between them (see Dispatch).
struct OperationRow {
  std::string_view name;
  Operation operation;
};

// "Check_Connection2" asks for the connectivity test; it is tested before
// "Check_Connection", which every such document also contains, so that it
// reaches the test instead of the plain answer.
constexpr std::string_view kConnectivityTest = "Check_Connection2";

bool HasAgencyError(std::string_view reply) {
  return Contains(reply, "<error-code>") || Contains(reply, "ERROR:");
}

// "ERROR: " and the reply from the character after its first comma (the
// whole reply when it has none).
std::string ErrorFromReply(std::string_view reply) {
  const size_t comma = reply.find(',');
  return "ERROR: " + std::string(comma == std::string_view::npos ? reply : reply.substr(comma + 1));
}

}  // namespace

CommandDispatcher::CommandDispatcher(Tnorvidafk& module, const CommandCipher& cipher,
                                     const CommandHandlers& handlers)
    : module_(module), cipher_(cipher), handlers_(handlers) {}

std::string CommandDispatcher::HTTPServerNorvidaFKCommandGet(std::string_view received) const {
  DecodedDocument decoded{std::string(received), false};
  std::string reply;
  try {
    decoded = DecodeDocument(cipher_, received);
    const CommandParameters parameters(decoded.document);
    CommandContext context;
    context.glob_orgnr = parameters.Value("orgnr");
    if (context.glob_orgnr.empty()) context.glob_orgnr = parameters.Value("requestid");
    context.GlobalAnslutning = GlobalAnslutningFrom(parameters.ConnectionString());
    module_.Reporting().AddToMessageList(decoded.document);
    reply = Dispatch(decoded.document, context);
  } catch (const std::exception& error) {
    reply = std::string("ERROR: Unknown error: ") + error.what();
  }
  return EncodeReply(cipher_, reply, decoded.encrypted);
}

std::string CommandDispatcher::Dispatch(const std::string& document, CommandContext& context) const {
  const auto has = [&document](std::string_view name) { return Contains(document, name); };
  if (has(kConnectivityTest)) return Run(Operation::kConnectivityTest, kConnectivityTest, document, context);
  if (has("Check_Connection")) return "OK:";
  static constexpr OperationRow kClaimRows[] = {
      {"Validate_Claim_Done_Treatment", Operation::kValidateClaimDoneTreatment},
      {"Submit_Claim_Kundkorg", Operation::kSubmitClaimKundkorg},
      {"Kassa_Validate_Claim", Operation::kKassaValidateClaim},
  };
  for (const OperationRow& row : kClaimRows) {
    if (has(row.name)) return Run(row.operation, row.name, document, context);
  }
  if (has("Check_Patient")) return CheckPatientSequence(document, context);
  if (has("Validate_Claim")) return Run(Operation::kValidateTreatmentPlan, "Validate_Claim", document, context);
  if (has("Reverse_Claim")) return Run(Operation::kReverseClaim, "Reverse_Claim", document, context);
  if (has("Submit_Claim")) {
    return "ERROR: \"Submit_Claim\" - Detta funktionsanrop har utgått. Kontrollera din version av Sirka/Vardbro!";
  }
  if (has("Set_FKRelease")) return SetFKRelease(CommandParameters(document).Value("newversion"));
  if (has("Get_FKRelease")) return "OK:" + std::to_string(module_.FKRelease());
  if (has("Get_Loggdir")) return "OK:" + module_.Reporting().LoggDir();
  if (has("Get_Version")) return "OK:" + module_.ProgramVersion();
  static constexpr OperationRow kLaterRows[] = {
      {"Register_Patient", Operation::kRegisterPatient},
      {"Pre_Assessment_Claim", Operation::kPreAssessmentClaim},
      {"Roundtrip", Operation::kRoundtrip},
  };
  for (const OperationRow& row : kLaterRows) {
    if (has(row.name)) return Run(row.operation, row.name, document, context);
  }
  if (has("Timer_FetchAllMessages")) return FetchAllMessages(document, context);
  if (has("SendAttachment")) return SendAttachment(document, context);
  if (has("Read_Vemla")) return Run(Operation::kReadVemla, "Read_Vemla", document, context);
  return "ERROR: Unknown command: " + document;
}

std::string CommandDispatcher::Run(Operation operation, std::string_view commandName, const std::string& document,
                                   CommandContext& context) const {
  CommandRequest request{document, context};
  return handlers_.Run(operation, commandName, request);
}

std::string CommandDispatcher::CheckPatientSequence(const std::string& document, CommandContext& context) const {
  const std::string check = Run(Operation::kCheckPatient, "Check_Patient", document, context);
  if (!Contains(check, "Patienten kunde inte hittas")) return check;
  const std::string registration = Run(Operation::kRegisterPatient, "Register_Patient", document, context);
  if (HasAgencyError(registration)) return ErrorFromReply(registration);
  const std::string again = Run(Operation::kCheckPatient, "Check_Patient", document, context);
  return Contains(again, "<error-code>") ? ErrorFromReply(again) : "OK:";
}

std::string CommandDispatcher::FetchAllMessages(const std::string& document, CommandContext& context) const {
  try {
    context.Frequestid = CommandParameters(document).Value("requestid");
    context.Fresponseid.clear();
    context.FetchCounterTotal = 0;
    const std::string reply = Run(Operation::kFetchAllMessages, "Timer_FetchAllMessages", document, context);
    if (HasAgencyError(reply)) return reply;
    return "OK:" + std::to_string(std::max(1, context.FetchCounterTotal)) + "," + context.Fresponseid;
  } catch (const std::exception& error) {
    return std::string("ERROR: Det gick inte att hämta ersättningsinformation från FK! ") + error.what();
  }
}

std::string CommandDispatcher::SendAttachment(const std::string& document, CommandContext& context) const {
  try {
    return Run(Operation::kSendAttachment, "SendAttachment", document, context);
  } catch (const std::exception& error) {
    return std::string("ERROR: Det gick inte att skicka bifogade filer till FK! ") + error.what();
  }
}

std::string CommandDispatcher::SetFKRelease(std::string_view newVersion) const {
  if (ParseInteger(newVersion).value_or(1) > 1) {
    WriteSetting("\\FKVersion", "CurrentVersion", newVersion);
    WriteSetting("\\FKVersion", "NextVersionDate", "");
    module_.SetFKVersion();
  }
  return "OK:" + std::to_string(module_.FKRelease());
}

}  // namespace vardbro
