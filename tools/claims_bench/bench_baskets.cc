/*
 * Adds benchmark baskets with one set-based insert per table, each built on generate_series over
 * the basket numbers, then runs ANALYZE.
 */
#include "claims_bench/bench_baskets.h"

#include <string>

namespace vardbro::claims_bench {

void AddBaskets(testing::TestDatabase& database, int first, int count) {
  // For first 200 and count 3 the series is 200 to 202. Each number b serves as its own visit,
  // verification and basket number.
  const std::string baskets =
      " FROM generate_series(" + std::to_string(first) + ", " + std::to_string(first + count - 1) + ") AS b";
  database.Execute(
      "INSERT INTO PATREG (LOPNR, PATIENTNR, TRKLINIKNR, REGDATUM) SELECT b, 1001, 1, "
      "TIMESTAMP '2026-11-24'" +
      baskets);
  database.Execute("INSERT INTO BEHUPPG (BEHNR, PATIENTTYP, SUBVENTIONSTYP) SELECT b, 1, 1" + baskets);
  database.Execute(
      "INSERT INTO M_VERIFIKATION (VERIFIKATIONNR, KASSANR, DATUM, IGNORE_ABOMANG) SELECT b, 1, "
      "TIMESTAMP '2026-11-24 16:00', 'F'" +
      baskets);
  database.Execute("INSERT INTO M_KUNDKORG (KUNDKORGNR, VERIFIKATIONNR) SELECT b, b" + baskets);
  // Codes in turn; diagnoses and teeth as the demo clinic records them.
  database.Execute(
      "INSERT INTO TERAPI (UNIKNR, REGNR, KOD, NYKOD, DATUM, DIAGNOS, TANDNR, TANDPOS, STRUKEN, VARDGIVARE, "
      "TRKLINIKNR) SELECT b * 10 + l, b, kod, 'T', TIMESTAMP '2026-11-24 09:00' + l * INTERVAL '5 minutes', "
      "CASE kod WHEN '101' THEN 1 WHEN '701' THEN 3 ELSE 2 END, "
      "CASE kod WHEN '301' THEN 16 WHEN '801' THEN 26 END, CASE kod WHEN '301' THEN 16 WHEN '801' THEN 26 END, "
      "'F', 2, 1 FROM (SELECT b, l, (ARRAY['101', '301', '801', '701'])[l % 4 + 1] AS kod" +
      baskets + ", generate_series(0, " + std::to_string(kLinesPerBasket - 1) + ") AS l) AS lines");
  // The treatments inserted above get UNIKNR b * 10 + l for line l from 0 to 9, so basket 200
  // holds 2000 to 2009. The index l % 4 + 1 picks 101, 301, 801 and 701 in turn, and the times are
  // five minutes apart. Each event reuses its treatment's UNIKNR as its own number and takes its
  // price from period 2 of TERAPIPRIS by code. The inner join drops a line whose code has no price
  // in that period.
  database.Execute(
      "INSERT INTO M_HANDELSE (HANDELSENR, VERIFIKATIONNR, KUNDKORGNR, TERAPINR, KLINIKNR, KASSANR, APRIS, ANTAL, "
      "GRUNDBELOPP) SELECT TERAPI.UNIKNR, TERAPI.REGNR, TERAPI.REGNR, TERAPI.UNIKNR, 1, 1, TERAPIPRIS.PRIS, 1, "
      "TERAPIPRIS.PRIS FROM TERAPI JOIN TERAPIPRIS ON TERAPIPRIS.PRISPERIODNR = 2 AND "
      "TERAPIPRIS.TERAPIKOD = TERAPI.KOD WHERE TERAPI.REGNR BETWEEN " +
      std::to_string(first) + " AND " + std::to_string(first + count - 1));
  // Statistics as autovacuum keeps them in a working database; without them
  // the planner takes the new tables for the few rows they had.
  database.Execute("ANALYZE");
}

}  // namespace vardbro::claims_bench
