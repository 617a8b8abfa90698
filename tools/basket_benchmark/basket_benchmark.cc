// What reading a cash-desk basket for a claim costs: open the basket query
// for a basket of 30 treatments, read every field that the claim's element
// mapping uses from every row, find the latest treatment date and close,
// against the same statement with the same values run by psql on the same
// database in the same run (the database's own cost). Prints baskets per
// second and their ratio; asserts nothing.
//
//   vardbro_basket_benchmark [--rounds N]
//
// The database is a fresh copy of the demo clinic on the PostgreSQL test
// server ($VARDBRO_TEST_DATABASE, see scripts/test-postgres); psql must be on
// the PATH.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <string_view>

#include "db/sources/basket_sources.h"
#include "support/data_module_harness.h"
#include "support/temp_dir.h"
#include "util/text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBasket = 4100;
constexpr int kLines = 30;

// Fields of a basket row that the claim's element mapping, patient identity
// and usage fields read.
constexpr std::string_view kTextFields[] = {"diagnoskod",     "FK_KOD",     "altkod",     "KAKNR",      "REFERRAL",
                                            "datum",          "FOREIGN_ID", "PERSONNR",   "claimid",    "LATEREASON",
                                            "levnr1",         "orgnr",      "vardgivare", "klinikchef", "HIGHCOSTRESET",
                                            "IGNORE_ABOMANG", "STBKOD",     "SUBNAMN",    "TANDNAMN"};
constexpr std::string_view kNumberFields[] = {"KLINIKNR",  "TANDPOS",    "REGNR",     "YNR",       "TANDFROM",
                                              "tpttandnr", "tpttandpos", "ANTAL",     "PATIENTNR", "KUNDKORGNR",
                                              "uniknr",    "LOPNR",      "CHECKUSAGE"};
constexpr std::string_view kAmountFields[] = {"APRIS", "grundbelopp", "USED_STB_AMOUNT"};

// A basket of 30 performed treatments for the demo clinic's first patient:
// examinations, fillings on surfaces, crowns on teeth and jaw treatments.
void AddBasket(vardbro::testing::TestDatabase& database) {
  database.Execute("INSERT INTO PATREG (LOPNR, PATIENTNR, TRKLINIKNR, REGDATUM) VALUES (5100, 1001, 1, '2026-11-24')");
  database.Execute("INSERT INTO BEHUPPG (BEHNR, PATIENTTYP, SUBVENTIONSTYP) VALUES (5100, 1, 1)");
  database.Execute("INSERT INTO M_VERIFIKATION (VERIFIKATIONNR, KASSANR, DATUM) VALUES (3100, 1, '2026-11-24 16:00')");
  database.Execute("INSERT INTO M_KUNDKORG (KUNDKORGNR, VERIFIKATIONNR) VALUES (4100, 3100)");
  const char* codes[] = {"101", "301", "801", "701"};
  for (int line = 0; line < kLines; ++line) {
    const int uniknr = 9300 + line;
    const std::string code = codes[line % 4];
    const std::string tooth = std::to_string(11 + line % 8);
    database.Execute(
        "INSERT INTO TERAPI (UNIKNR, REGNR, KOD, NYKOD, DATUM, DIAGNOS, TANDNR, TANDPOS, STRUKEN, VARDGIVARE, "
        "TRKLINIKNR) VALUES (" +
        std::to_string(uniknr) + ", 5100, '" + code + "', 'T', '2026-11-24 " + std::to_string(8 + line / 4) + ":" +
        std::to_string(10 + line) + "', 2, " + tooth + ", " + tooth + ", 'F', 2, 1)");
    database.Execute(
        "INSERT INTO M_HANDELSE (HANDELSENR, VERIFIKATIONNR, KUNDKORGNR, TERAPINR, KLINIKNR, KASSANR, APRIS, "
        "ANTAL, GRUNDBELOPP) VALUES (" +
        std::to_string(100 + line) + ", 3100, 4100, " + std::to_string(uniknr) + ", 1, 1, 650.00, 1, 650.00)");
    if (code == "301") {
      database.Execute("INSERT INTO YTOREG (REGNR, TANDNR, YNR) VALUES (7100, " + tooth +
                       ", 1) ON CONFLICT DO NOTHING");
      database.Execute("INSERT INTO YTOREG2 (UNIKNR, REGNR, TANDNR, YNR) VALUES (" + std::to_string(uniknr) +
                       ", 7100, " + tooth + ", 1)");
    } else if (code == "801") {
      database.Execute("INSERT INTO TANDREG1 (UNIKNR, REGNR, TANDNR) VALUES (" + std::to_string(uniknr) +
                       ", 7001, 26)");
    } else if (code == "701") {
      database.Execute("INSERT INTO KAKREG1 (UNIKNR, KAKNR) VALUES (" + std::to_string(uniknr) + ", 2)");
    }
  }
  database.Execute(
      "INSERT INTO TANDREG (REGNR, TANDNR, TANDPOS, TANDNAMN) SELECT 7100, TANDNR, TANDNR, "
      "CAST(TANDNR AS varchar(10)) FROM YTOREG WHERE REGNR = 7100");
}

// Reads the basket once as a claim does; the number of rows read.
int ReadBasket(vardbro::DataModule& dm) {
  vardbro::SqlQuery& rows = vardbro::OpenBasketQuery(dm, std::to_string(kBasket), "2");
  size_t checksum = 0;
  int count = 0;
  // The query for a price period has no teeth columns; the claim then sends
  // none either.
  const auto present = [&rows](std::string_view field) { return rows.FindField(field).has_value(); };
  for (; !rows.Eof(); rows.Next(), ++count) {
    for (std::string_view field : kTextFields) {
      if (present(field)) checksum += rows.FieldByName(field).AsString().size();
    }
    for (std::string_view field : kNumberFields) {
      if (present(field) && !rows.FieldByName(field).IsNull()) {
        checksum += rows.FieldByName(field).AsInteger();
      }
    }
    for (std::string_view field : kAmountFields) {
      if (present(field)) checksum += rows.FieldByName(field).AsCurrency().units;
    }
    checksum += rows.FieldByName("datum").AsDateTime().local.day;
  }
  rows.Close();
  if (checksum == 0) throw std::runtime_error("the basket read nothing");
  return count;
}

// The statement the basket query ran, with its parameters' values in place,
// as psql gets it.
std::string StatementWithValues(vardbro::SqlQuery& query) {
  std::string text;
  for (const std::string& line : query.SQL()) text += line + "\n";
  for (vardbro::QueryParameter& parameter : query.Parameters()) {
    const vardbro::FieldValue value = parameter.ValueToSend();
    const std::string literal = value.ValueKind() == vardbro::FieldValue::Kind::Integer
                                    ? value.AsString()
                                    : "'" + vardbro::ReplaceAll(value.AsString(), "'", "''") + "'";
    text = std::regex_replace(text, std::regex(":" + parameter.Name() + "\\b", std::regex::icase), literal);
  }
  return text;
}

std::string ConnectionItem(const std::string& connectionString, std::string_view key) {
  const std::regex item(std::string(key) + "=([^;]*)", std::regex::icase);
  std::smatch match;
  return std::regex_search(connectionString, match, item) ? match[1].str() : std::string();
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Seconds that psql takes for `rounds` runs of the statement in one session
// (one run more is made and discounted, for psql's own start).
double RunByPsql(vardbro::testing::TestDatabase& database, const std::string& statement, int rounds) {
  vardbro::testing::TempDir scratch;
  const auto script = scratch / "basket.sql";
  {
    std::ofstream out(script);
    for (int i = 0; i < rounds + 1; ++i) out << statement << ";\n";
  }
  const std::string connection = database.ConnectionString();
  const std::string psql = "psql -X -q -v ON_ERROR_STOP=1 -h " + ConnectionItem(connection, "Server") + " -p " +
                           ConnectionItem(connection, "Port") + " -U " + ConnectionItem(connection, "Uid") + " -d " +
                           database.Name() + " -o /dev/null -f " + script.string();
  const auto start = Clock::now();
  if (std::system(psql.c_str()) != 0) throw std::runtime_error("psql failed: " + psql);
  return Seconds(Clock::now() - start) * rounds / (rounds + 1);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::stoi(argv[++i]);
    } else {
      std::cerr << "usage: vardbro_basket_benchmark [--rounds N]\n";
      return 2;
    }
  }
  try {
    vardbro::testing::DataModuleHarness harness;
    auto database = vardbro::testing::DemoClinicDatabase();
    AddBasket(*database);
    auto module = harness.Connected(*database);

    std::printf("basket of %d treatments, %d rounds\n", kLines, rounds);
    // The clinic's price-period query (FKKOPPLINGAR present), then the query
    // of the new price list with its teeth rows (FKKOPPLINGAR absent).
    for (const bool periodMappings : {true, false}) {
      module->periodMappingsExist = periodMappings;
      const int rowsPerBasket = ReadBasket(*module);  // warm up
      vardbro::SqlQuery& basket = vardbro::OpenBasketQuery(*module, std::to_string(kBasket), "2");
      const std::string statement = StatementWithValues(basket);
      basket.Close();

      const auto ours = Clock::now();
      for (int i = 0; i < rounds; ++i) ReadBasket(*module);
      const double oursSeconds = Seconds(Clock::now() - ours);
      const double psqlSeconds = RunByPsql(*database, statement, rounds);

      std::printf("%s (%d rows)\n", periodMappings ? "qryTerapiSirkaG4" : "qryTerapiSirkaG2NYA", rowsPerBasket);
      std::printf("  vardbro (data module, ODBC)  %8.1f baskets/s\n", rounds / oursSeconds);
      std::printf("  psql (same statement)        %8.1f baskets/s\n", rounds / psqlSeconds);
      std::printf("  ratio vardbro/psql time      %8.2f\n", oursSeconds / psqlSeconds);
    }
  } catch (const std::exception& error) {
    std::cerr << "vardbro_basket_benchmark: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
