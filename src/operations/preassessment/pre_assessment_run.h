#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

// The pre-assessments of treatment plans (PATFHP): every signed, unsent one
// of every organisation slot sent to FK, whose decision comes later through
// the message queue.
namespace vardbro {

// RunPreAssessments (logged as "Service_Proc_Pre_Assessment_Claim_Ver2b"): one run over all slots (release
// 4 sends v3, release 5 v4). Each row is claimed in the database before it
// is sent (db/journal/sending_claims.h), so runs that overlap — the
// scheduler's, a command's, another process's — never send it twice. A form
// is marked as sent under its journal row before it goes and stays so when
// FK may have it (no receipt in time, a lost connection): only FK's answer
// settles it, and no run sends it again. A form FK refuses (its error) is
// answered, not approved; one that never reached FK is pending again for
// the next run, which sends it under the same journal row and request-id. Logs "Överfört N FHP till FK". Gives the
// number of slots whose database could not be reached.
int RunPreAssessments(const AgencyServices& services, CommandContext& context);

// "Pre_Assessment_Claim": the run above. No reply line, unless a slot's
// database could not be reached: then an error says so.
Reply PreAssessmentClaimCommand(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
