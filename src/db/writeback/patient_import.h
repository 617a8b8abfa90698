#pragma once

#include <cstdint>
#include <string>

#include "db/writes/write_back_services.h"

// Patients of the external patient lists, added to or updated in KUNDER.
namespace vardbro {

// One patient of a list line, as texts (the birth date as yyyy-mm-dd).
struct PatientListRow {
  std::string personnr;
  std::string fodelsedag;
  std::string kon;
  std::string kontrollnr;
  std::string efternamn;
  std::string fornamn;
  std::string adress;
  std::string postnr;
  std::string ort;
};

// Updates the first patient with that personal number (changeCount + 1) or
// inserts a new one under the next number of the counter ("kunder",
// "patientnr") (newCount + 1), on database2 in the caller's transaction, and
// gives the patient number. Throws when no patient number can be drawn or the
// row cannot be written; the counts then stay as they were.
int32_t WriteImportedPatient(const WriteBackServices& writeBack, const PatientListRow& row, int& newCount,
                             int& changeCount);

}  // namespace vardbro
