/*
 * Fills the test database with numbered bench patients and their bookings, and gives the identity
 * stored for a patient number without asking the database.
 */
#include "patient_bench/booked_patients.h"

#include <cstdio>

namespace vardbro::patient_bench {

namespace {

// yyyymmdd of the patient's birth and the four last digits.
std::string BirthDigits(int patientnr) {
  char digits[16];
  // The digits repeat the SQL's arithmetic: patient 20000 gives 1990-09-09 and last digits 0000,
  // so identity 199009090000; days stop at 28, so every month has them.
  std::snprintf(digits, sizeof digits, "%04d%02d%02d", 1970 + patientnr % 30, 1 + patientnr % 12, 1 + patientnr % 28);
  return digits;
}

std::string LastDigits(int patientnr) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", patientnr % 10000);
  return digits;
}

}  // namespace

std::string IdentityOf(int patientnr) { return BirthDigits(patientnr) + LastDigits(patientnr); }

void AddBookedPatients(testing::TestDatabase& database, int first, int count, const std::string& day) {
  // Both inserts cover first through first + count - 1; each booking's BOKLOPNR equals its patient
  // number, which is what joins the bookings back to their patients.
  database.Execute(
      "INSERT INTO KUNDER (PATIENTNR, PERSONNR, FOREIGN_ID, FODELSEDAG, KON, KONTROLLNR, F_RNAMN, EFTERNAMN, LAND) "
      "SELECT n, to_char(to_date(1970 + n % 30 || '-' || 1 + n % 12 || '-' || 1 + n % 28, 'YYYY-MM-DD'), "
      "'YYYYMMDD') || '-' || lpad((n % 10000)::text, 4, '0'), NULL, "
      "to_date(1970 + n % 30 || '-' || 1 + n % 12 || '-' || 1 + n % 28, 'YYYY-MM-DD'), 'K', "
      "lpad((n % 10000)::text, 4, '0'), 'Bench', 'Patient ' || n, 1 "
      "FROM generate_series(" +
      std::to_string(first) + ", " + std::to_string(first + count - 1) + ") AS n");
  database.Execute("INSERT INTO TB (LOPNR, BOKLOPNR, DATUM, STATUS) SELECT n, n, '" + day +
                   "', 1 FROM generate_series(" + std::to_string(first) + ", " + std::to_string(first + count - 1) +
                   ") AS n");
}

}  // namespace vardbro::patient_bench
