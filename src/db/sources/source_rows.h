#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/query/field_value.h"

// The source rows outbound requests are built from, as values: one member
// per column the request mapping uses, read once (source_row_reading.h and
// the readers of each query family). Several source queries feed one
// mapping and not all of them select every column; a member says how such a
// column reads.
namespace vardbro {

// Where on the teeth a treatment was done. Each text is empty when NULL or
// not selected.
struct ToothPlace {
  std::string toothName;          // tandnamn
  std::string toothPosition;      // tandpos
  std::string treatmentTooth;     // tpttandnr
  std::string treatmentPosition;  // tpttandpos
  // KAKNR as stored (a number or the jaw's name); nullopt when not selected.
  std::optional<FieldValue> jaw;
};

// Who the patient is, as the row holds it.
struct PatientKey {
  std::string personnr;   // PERSONNR
  std::string foreignId;  // FOREIGN_ID
};

// The patient of a statistical visit.
struct VisitingPatient {
  PatientKey key;
  bool fromEu = false;  // EULAND 'T'
  std::string kon;      // KON
};

// What a basket or plan row says about the patient's subsidies.
struct ClaimUsage {
  bool highCostReset = false;          // HIGHCOSTRESET 'T' (false when not selected)
  bool disregardSubscription = false;  // IGNORE_ABOMANG 'T' (false when not selected)
  // USED_STB_AMOUNT (NULL reads 0); nullopt when not selected.
  std::optional<Currency> stbAmount;
  // STBKOD and BEHSTBKOD trimmed; empty when blank, NULL or not selected.
  std::string stbCode;
  std::string treatmentStbCode;
  // CHECKUSAGE as stored (a count, or a text column's "F" or blank); NULL
  // when not selected.
  FieldValue chequesUsed;
  // PATIENTNR and LOPNR (NULL reads 0); nullopt when not selected.
  std::optional<int64_t> patient;
  std::optional<int64_t> registration;
};

// The head of a cash-desk basket, from its first row.
struct BasketHead {
  int32_t kundkorgnr = 0;
  // PATIENTNR and KUNDKORGNR as texts: the claim's reference joins them.
  std::string patientText;
  std::string kundkorgnrText;
  int32_t patientnr = 0;
  int32_t kliniknr = 0;
  std::string levnr1;
  std::string vardgivare;
  std::string lateReason;  // LATEREASON
  PatientKey patientKey;
  ClaimUsage usage;
};

// One treatment of a cash-desk basket.
struct BasketLine {
  int32_t uniknr = 0;
  std::string claimId;  // claimid
  // datum: the zero date for NULL; nullopt when it cannot be read as a date.
  std::optional<DateTimeValue> date;
  std::string diagnosis;     // diagnoskod
  std::string fkCode;        // FK_KOD
  bool alternative = false;  // altkod 'T'
  int32_t kliniknr = 0;
  ToothPlace place;
  bool referral = false;               // REFERRAL 'T' (false when not selected)
  Currency unitPrice;                  // APRIS
  Currency quantity;                   // ANTAL
  std::optional<Currency> baseAmount;  // grundbelopp; nullopt for NULL
  bool hasSubsidyList = false;         // SUBNAMN not NULL
};

// A basket's rows in the basket query's order; no lines when the basket
// was not found.
struct BasketRows {
  BasketHead head;
  std::vector<BasketLine> lines;
};

}  // namespace vardbro
