#pragma once

#include "operations/exchange/agency_services.h"

namespace vardbro {

// Service_Proc_Pre_AssessmentSTB_Claim_Ver3: every signed, unsent
// special-dental-care application (PATFHPSTB) of every organisation slot
// sent to FK (PreAssessmentSTBRequest.v3 under every release), claimed in
// the database first as the pre-assessments are. A sent row gets its journal
// row and SKICKAD; one FK refuses is marked sent with ASTATUS "E" (sending it
// again every run would only be refused again); one that fails otherwise
// stays pending. Logs "Överfört N FHPSTB till FK".
void Service_Proc_Pre_AssessmentSTB_Claim_Ver3(const AgencyServices& services);

}  // namespace vardbro
