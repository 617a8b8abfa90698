/*
 * Holds the reference rows of FK_STB and FK_STB_TYP as constant tables and turns them into INSERT
 * batches for the schema upgrade. Each row gives an INSERT head line, a VALUES line and a GO line,
 * so SplitScriptBatches yields one batch per row. The 28 group rows come first and the 3 type rows
 * after, each in table order. Every TYP in a group row is one of kFkStbTyp's keys 1 to 3.
 */
#include <array>

#include "db/schema/schema_scripts.h"

namespace vardbro {

namespace {

// One FK_STB row. LOPNR runs 1 to 28 in table order, TYP points into kFkStbTyp, and the three
// texts go into the statement as written.
struct StbRow {
  int lopnr;
  int typ;
  const char* kod;
  const char* kortbeskrivning;
  const char* beskrivning;
};

// The groups that entitle a patient to the special dental-care subsidy.
constexpr std::array<StbRow, 28> kFkStb = {{
    {1, 1, "1100", "Muntorrhet pga. läkemedelsbeh", "Patienten är muntorr på grund av långvarig läkemedelsbehandling"},
    {2, 1, "1300", "Muntorrhet pga. strålbehandling",
     "Patienten är muntorr på grund av strålbehandling i öron-, näs-, mun- eller halsregionen"},
    {3, 1, "1500", "Sjögrens syndrom", "Patienten har Sjögrens syndrom"},
    {4, 1, "1700", "KOL och syrgas eller näringsdryck",
     "Patienten har kronisk obstruktiv lungsjukdom och har ordinerats syrgas eller näringsdryck"},
    {5, 1, "1900", "Cystisk fibros ", "Patienten har cystisk fibros"},
    {6, 1, "2100", "Ulcerös kolit", "Patienten har ulcerös colit"},
    {7, 1, "2300", "Crohns sjukdom ", "Patienten har Crohns sjukdom"},
    {8, 1, "2500", "Tarmsvikt", "Patienten har tarmsvikt"},
    {9, 1, "2700", "Erosioner pga. ätstörning el reflux",
     "Patienten har frätskador på tänderna och anorexia nervosa, bulimia nervosa eller gastroesofageal "
     "refluxsjukdom"},
    {10, 1, "2900", "Svårinställd diabetes", "Patienten har svårinställd diabetes"},
    {11, 1, "3100", "Pågående dialysbehandling", "Patienten genomgår dialysbehandling"},
    {12, 1, "3300", "Immunosuppression pga. läkemedelsbeh",
     "Patienten är immunosupprimerad på grund av läkemedelsbehandling"},
    {13, 1, "3500", "Genomgången organtransplantation", "Patienten har genomgått en organtransplantation"},
    {14, 2, "5100", "Svår psykisk funktionsnedsättning", "Svår psykisk funktionsnedsättning"},
    {15, 2, "5300", "Parkinsons sjukdom", "Parkinsons sjukdom"},
    {16, 2, "5500", "Multipel skleros (MS)", "Multipel skleros"},
    {17, 2, "5700", "Cerebral pares (CP)", "Cerebral pares"},
    {18, 2, "5900", "Reumatoid artrit (RA)", "Reumatoid artrit"},
    {19, 2, "6100", "Systemisk lupus erythematosus (SLE)", "Systemisk lupus erythematosus"},
    {20, 2, "6300", "Sklerodermi", "Sklerodermi"},
    {21, 2, "6500", "Amyotrofisk lateralskleros (ALS)", "Amyotrofisk lateralskleros"},
    {22, 2, "6700", "Orofacial funktionsnedsättning", "Orofacial funktionsnedsättning"},
    {23, 2, "6900", "Kvarstående symtom efter stroke",
     "Symtom som kvarstår sex månader efter det att personen har fått hjärninfarkt eller hjärnblödning (stroke)"},
    {24, 2, "7100", "En sällsynt diagnos", "En sällsynt diagnos"},
    {25, 3, "8100", "N1. Särskilt boende mm",
     "Har ett varaktigt behov av omfattande vård- och omsorgsinsatser och som kommunen har hälso- och "
     "sjukvårdsansvar för enligt 18 § första stycket hälso- och sjukvårdslagen (1982:763)"},
    {26, 3, "8300", "N2. Omfattande hemsjukvård",
     "Har ett varaktigt behov av omfattande vård- och omsorgsinsatser och får hälso- och sjukvård i hemmet "
     "(hemsjukvård)"},
    {27, 3, "8500", "N3. Omfattas av LSS",
     "Omfattas av lagen (1993:387) om stöd och service till vissa funktionshindrade"},
    {28, 3, "8700", "N4. Egen bostad, omfattande omsorg",
     "Har ett varaktigt behov av omfattande vård- och omsorgsinsatser och som är bosatta i egen bostad och har "
     "motsvarande behov av vård eller omsorg som personer som omfattas av N1 eller N2"},
}};

// The three types that the group rows refer to by TYP. They are inserted into FK_STB_TYP after all
// the groups.
constexpr std::array<std::pair<int, const char*>, 3> kFkStbTyp = {{
    {1, "STB - Patientgrupper"},
    {2, "Tandvård pga. långvarig sjukdom"},
    {3, "Nödvändig tandvård"},
}};

// Adds single quotes around the text and changes nothing inside it, so a text must hold no single
// quote for the statement to parse. None of the rows here has one.
std::string Quoted(const char* text) { return "'" + std::string(text) + "'"; }

}  // namespace

// Builds 3 lines for each of the 28 + 3 rows, 93 lines in all.
std::vector<std::string> FkStbDataScript() {
  std::vector<std::string> lines;
  for (const StbRow& row : kFkStb) {
    lines.push_back("INSERT INTO FK_STB (LOPNR, TYP, KOD, KORTBESKRIVNING, BESKRIVNING)");
    // Numbers go in bare and texts quoted. For example, row 3 gives VALUES (3, 1, '1500',
    // 'Sjögrens syndrom', 'Patienten har Sjögrens syndrom'). Trailing blanks, as in row 5's short
    // text, are kept.
    lines.push_back("VALUES (" + std::to_string(row.lopnr) + ", " + std::to_string(row.typ) + ", " + Quoted(row.kod) +
                    ", " + Quoted(row.kortbeskrivning) + ", " + Quoted(row.beskrivning) + ")");
    // Without this separator the row's lines would be the tail after the last GO and would never
    // run.
    lines.push_back("GO");
  }
  for (const auto& [typ, beskrivning] : kFkStbTyp) {
    lines.push_back("INSERT INTO FK_STB_TYP (TYP, BESKRIVNING)");
    lines.push_back("VALUES (" + std::to_string(typ) + ", " + Quoted(beskrivning) + ")");
    lines.push_back("GO");
  }
  return lines;
}

}  // namespace vardbro
