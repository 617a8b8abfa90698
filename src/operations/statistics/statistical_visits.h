#pragma once

#include "operations/exchange/agency_services.h"

namespace vardbro {

// SendStatisticalVisits (logged as "Tjanst_StatisticalVisist_Ver3"): every finished, approved special-dental-care
// registration of a reported kind (FK_STB types 2 and 3) not yet reported is
// sent to FK as a statistical visit (StatisticalVisitRequest.v3 under every
// release): the latest treatment date, the patient's latest tooth count, the
// reason, and one element per treatment with an agency code (diagnosis
// "0000" when the treatment has none). The registration's PATFHB row gets
// SKICKADTILLFK := now before the visit goes (1899-12-30 when it had nothing
// to report), and keeps it when FK may have the visit (no receipt in time):
// only FK's refusal or a request that never reached FK lets the next run
// report it again. A
// registration that fails is reported and the run goes on with the next, so
// one bad registration never holds the others back. Logs "Överfört N
// Statistik till FK".
void SendStatisticalVisits(const AgencyServices& services);

}  // namespace vardbro
