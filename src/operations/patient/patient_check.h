#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations/exchange/agency_exchange.h"
#include "tanden/model/shared_types.h"

// The patient check: what FK knows of a patient's entitlements (cheques,
// high-cost protection, special dental care, subscription, FK's comments),
// asked for and stored in place of what an earlier check stored.
namespace vardbro {

enum class PatientCheckVersion { V3, V4, V5 };

// Release 5 asks in v5 where the practice database keeps FK's comments
// (FKCHECKCOMMENTS) and in v4 elsewhere; any other release asks in v3.
PatientCheckVersion ChoosePatientCheckVersion(int fkRelease, bool databaseKeepsComments);

// The numbers the answer's cheques are stored under, in answer order. v3
// numbers them 1, 2, … as they come; v4 and v5 by their end date, the
// earliest 1 (cheques ending the same day keep the answer's order), which
// for two cheques is FK's rule and gives a single cheque 1.
std::vector<int32_t> ChequeNumbers(PatientCheckVersion version, const std::vector<tanden::ATBType>& cheques);

// Who a check is made for: the organisation (organization-number, unless
// blank) and its head of clinic (user-id).
struct PatientCheckParty {
  std::string organisationNumber;
  std::string headOfClinic;
};

// The organisation a command names (`orgnr`) and its head of clinic
// (GetKlinikChef: that organisation's clinic, or the first active clinic
// that has them all), with the certificate of that organisation chosen. A
// stop carries the refusal.
Stop CommandParty(AgencyExchange& exchange, PatientCheckParty& party);

// The command's `patientnr`; a stop when it is missing or not a number.
Stop CommandPatientNumber(const AgencyExchange& exchange, int32_t& patientnr);

// GetPatientInfoFromFK3: asks FK about the patient of KUNDER (the journal row
// written first) and, when FK knows the patient (the answer has a birth
// date), replaces the patient's stored FK data in one transaction of
// database2 that holds the patient's KUNDER row, so that checks of one
// patient at the same moment store one after the other. Gives the journal number. Failures are raised for the
// exchange to convert; stored data is then left as it was.
int32_t GetPatientInfoFromFK3(AgencyExchange& exchange, int fkRelease, int32_t patientnr,
                              const PatientCheckParty& party);

}  // namespace vardbro
