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

// A basket's claim as its reversal reads it (basketReversal).
struct ReversalBasket {
  bool reversed = false;  // REV_CLAIM_SKICKADDATUM not NULL
  std::string claimId;    // CLAIMID
  int32_t kliniknr = 0;
  std::string levnr1;
};

// A basket's rows in the basket query's order; no lines when the basket
// was not found.
struct BasketRows {
  BasketHead head;
  std::vector<BasketLine> lines;
};

// One treatment of a treatment plan's visit (planVisitTreatments) or of a
// pre-assessment form (formTreatments).
struct PlanLine {
  int32_t uniknr = 0;
  std::string uniknrText;  // UNIKNR as the messages write it
  std::string diagnosis;   // diagnoskod
  // datum; nullopt for NULL (a treatment without a visit date).
  std::optional<DateTimeValue> visitDate;
  // TERAPIPLANDATUM (NULL reads as the zero date); nullopt when not selected.
  std::optional<DateTimeValue> planDate;
  int32_t kliniknr = 0;
  bool alternative = false;  // altkod 'T'
  bool referral = false;     // REFERRAL 'T' (false when not selected)
  ToothPlace place;
  std::optional<Currency> ownPrice;  // EGETPRIS; nullopt for NULL
  Currency minutes;                  // ANTAL_MIN
  std::optional<Currency> fkAmount;  // FKBELOPP; nullopt for NULL
};

// The head of a plan's visit or a pre-assessment form, from its first row.
struct PlanHead {
  int32_t kliniknr = 0;
  std::string levnr1;
  std::string vardgivare;
  PatientKey patientKey;
  ClaimUsage usage;
  int32_t tillfallenr = 0;  // a plan's visit only
  std::string orgnr;        // a pre-assessment form only
  std::string klinikchef;   // a pre-assessment form only
};

// The rows of a plan's visit or a pre-assessment form in the query's order;
// no lines when there are none.
struct PlanRows {
  PlanHead head;
  std::vector<PlanLine> lines;
};

// The price and subsidy of a plan treatment (the first row of planPriceByDate or
// planPriceInPeriod).
struct PlanPrice {
  std::string fkCode;                      // FK_KOD
  Currency listMinutes;                    // ANTALMIN
  Currency clinicPrice;                    // KLINIKPRIS
  Currency labShare;                       // LTERSATTNING
  std::optional<Currency> referencePrice;  // REFERENSPRIS; nullopt for NULL
  bool hasAutomaticAmount = false;         // BELOPP_AUTO not NULL
  bool hasManualAmount = false;            // BELOPP_MAN not NULL
  bool hasSubsidyList = false;             // SUBNAMN not NULL
  bool hasOwnList = false;                 // ENAMN not NULL
};

// One file of an attachment (unsentAttachmentItems).
struct AttachmentFile {
  int32_t lopnr = 0;
  std::string name;   // FILNAMN
  std::string bytes;  // FILDATA
  bool sent = false;  // E_STATUS 'S'
};

// An attachment not yet sent whole (unsentAttachment) and its files.
struct UnsentAttachment {
  std::string transactionId;  // TRANSAKTIONSID
  std::string requestId;      // REQUESTID
  std::vector<AttachmentFile> files;
};

// A pre-assessment form or special-dental-care application: TERAPIPLANNR
// and LOPNR (NULL reads 0).
struct FormKey {
  int32_t plan = 0;
  int32_t lopnr = 0;
};

// A pre-assessment form as read again before it is sent (currentForm).
struct PreAssessmentForm {
  bool sent = false;    // SKICKATDATUM not NULL
  std::string fritext;  // FRITEXT
  int32_t fklopnr = 0;  // FKLOPNR (NULL reads 0)
};

// A special-dental-care application waiting to be sent (stbApplicationsToSend).
struct StbApplication {
  FormKey key;
  std::string orgnr;
  std::string levnr1;
  std::string klinikchef;
  PatientKey patientKey;
  std::string kod;       // the cause, KOD
  int32_t fklopnr = 0;   // FKLOPNR (NULL reads 0)
  int32_t kliniknr = 0;  // KLINIKNR (NULL reads 0)
};

// A registration whose statistical visit is to be reported
// (unsentStbStatistics); numbers read NULL as 0.
struct PendingStatisticalVisit {
  int32_t lopnr = 0;
  int32_t terapiplannr = 0;
  int32_t patientnr = 0;
  int32_t patfhblopnr = 0;
  std::string cause;  // KOD
};

// One treatment of a registration's statistical visit.
struct StatisticalTreatment {
  std::optional<DateTimeValue> date;  // DATUM; nullopt for NULL
  std::string fkCode;                 // FK_KOD
  std::string diagnosis;              // DIAGNOSKOD
  ToothPlace place;
};

// A registration's statistical visit (registrationTreatments), the
// head from its first row; no treatments when it has no rows.
struct StatisticalVisitRows {
  std::string orgnr;
  std::string levnr1;
  std::string klinikchef;
  VisitingPatient patient;
  int32_t kliniknr = 0;  // NULL reads 0
  std::vector<StatisticalTreatment> treatments;
};

}  // namespace vardbro
