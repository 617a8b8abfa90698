#pragma once

#include "operations/exchange/agency_services.h"

namespace vardbro {

// RunStbPreAssessments (logged as "Service_Proc_Pre_AssessmentSTB_Claim_Ver3"): every signed, unsent
// special-dental-care application (PATFHPSTB) of every organisation slot
// sent to FK (PreAssessmentSTBRequest.v3 under every release), claimed in
// the database first as the pre-assessments are. A row gets its journal row
// and SKICKAD before it goes, and keeps them when FK may have it (no receipt
// in time): only FK's answer settles it. One FK refuses is marked sent with
// ASTATUS "E" (sending it again every run would only be refused again); one
// that never reached FK is pending again for the next run. Logs "Överfört N FHPSTB till FK".
void RunStbPreAssessments(const AgencyServices& services);

}  // namespace vardbro
