/*
 * Imports the day's external patient list for each organisation slot that takes patient lists. The
 * file named for today's local date in the directory is read. Each non-blank line is parsed and
 * its patient written in a transaction of its own, and only then is the patient checked with FK.
 * PatientListImport keeps one exchange and one set of counts for the whole run; ImportFor runs per
 * slot and ImportLine per line. A line that cannot be parsed or stored is reported and skipped,
 * while other exceptions are left to ImportPatientLists.
 */
#include "operations/patient/patient_list_import.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "db/odbc/transaction.h"
#include "db/sources/clinic_heads.h"
#include "host/registry/settings.h"
#include "operations/exchange/batch_slots.h"
#include "operations/patient/batch_patient_check.h"
#include "operations/patient/patient_list.h"
#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Totals for the whole run: they are never reset, so each slot's summary also counts the patients
// of earlier slots.
struct ImportCounts {
  int added = 0;
  int updated = 0;
  int checked = 0;
};

// The file's lines as UTF-8, without their line ends.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  // Read in binary so the bytes reach the encoding conversion unchanged.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::vector<std::string> lines;
  // The whole file is converted before it is split, so one encoding is chosen for the file as a
  // whole.
  std::istringstream text(ExternalTextToUtf8(bytes.str()));
  for (std::string line; std::getline(text, line);) {
    // getline splits only on '\n', so a CRLF file leaves '\r' on every line, which is dropped
    // here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

class PatientListImport {
 public:
  // The release is read once and used for every line's patient check.
  PatientListImport(const AgencyServices& services, const std::string& directory)
      : services_(services),
        directory_(directory),
        release_(services.fkRelease()),
        exchange_(services, context_, kBatchPatientCheckPolicy) {
    exchange_.SetChecksCertificateExpiry(false);
  }

  void Run() {
    // The first callable picks the slots that import patient lists, and the second imports for
    // each picked slot.
    ForEachConnectedSlot(
        exchange_, "Error in Read_Vemla", [](const OrganisationSlot& slot) { return slot.importsPatientLists; },
        [this](const OrganisationSlot& slot) { ImportFor(slot); });
  }

 private:
  void Report(const std::string& text, std::string_view file, uint16_t category) {
    services_.owner.reporting.LogError(text, file, category);
  }

  void ImportFor(const OrganisationSlot& slot) {
    DataModule& dm = exchange_.Module();
    PatientCheckParty party{slot.orgnr, ""};
    GetKlinikChef(dm, party.headOfClinic, party.organisationNumber);
    // The name comes from the module clock's local date, so a run just after midnight looks for
    // the new day's file.
    const std::filesystem::path file =
        std::filesystem::path(directory_) / PatientListFileName(dm.ModuleClock().LocalNow());
    std::error_code error;
    // A missing file is not an error; the summary below is still reported. The error_code form
    // keeps exists from throwing.
    if (std::filesystem::exists(file, error)) {
      const std::vector<std::string> lines = ReadLines(file);
      for (size_t index = 0; index < lines.size(); ++index) {
        // Blank lines are skipped, but the reported number stays the line's 1-based position in
        // the file.
        if (!Trim(lines[index]).empty()) ImportLine(file, index + 1, lines[index], party);
      }
    }
    Report("External CheckPatient finished: " + std::to_string(counts_.added) + " patients added, " +
               std::to_string(counts_.updated) + " patients updated, " + std::to_string(counts_.checked) +
               " CheckPatient",
           "Information_", 4);
  }

  void ImportLine(const std::filesystem::path& file, size_t lineNumber, const std::string& line,
                  const PatientCheckParty& party) {
    DataModule& dm = exchange_.Module();
    int32_t patientnr = 0;
    try {
      const PatientListRow row = ParsePatientListLine(line);
      // Each line is committed on its own, so the patients of earlier lines stay stored when a
      // later line fails.
      Transaction write(dm.database2);
      // The counters are handed to the write so it can count the patient as added or updated.
      patientnr = WriteImportedPatient(dm.WriteBack(), row, counts_.added, counts_.updated);
      write.Commit();
    } catch (const std::exception& failure) {
      Report("Error in Service_CheckPatient_Vemla_Ver2b: " + file.filename().string() + " line " +
                 std::to_string(lineNumber) + ": " + failure.what(),
             "GeneralError_", 0);
      // A failed line gets no patient check and does not count as checked.
      return;
    }
    // Exceptions from the check are not caught by the line's handler above.
    CheckRegisteringUnknown(exchange_, release_, party, patientnr);
    ++counts_.checked;
  }

  const AgencyServices& services_;
  const std::string directory_;
  const int release_;
  CommandContext context_;
  AgencyExchange exchange_;
  ImportCounts counts_;
};

}  // namespace

// Any exception escaping the run, including one from building the exchange, is logged here and
// goes no further.
void ImportPatientLists(const AgencyServices& services, const std::string& directory) {
  try {
    PatientListImport(services, directory).Run();
  } catch (const std::exception& error) {
    services.owner.reporting.LogError(std::string("Error in Read_Vemla: ") + error.what(), "GeneralError_", 0);
  }
}

Reply ReadVemlaCommand(const AgencyServices& services, CommandRequest&) {
  const std::string directory(Trim(ReadSetting("\\Paths", "Vemla_Path")));
  std::error_code error;
  // The error_code form keeps is_directory from throwing, so an unreadable path is refused like a
  // missing one.
  if (directory.empty() || !std::filesystem::is_directory(directory, error)) {
    return Reply::Error("Vemla_Path does not Exist: " + directory);
  }
  ImportPatientLists(services, directory);
  return Reply::None();
}

}  // namespace vardbro
