#include "operations/patient/patient_list.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "util/text.h"

namespace vardbro {

namespace {

constexpr size_t kIdentityField = 4;  // the fifth
constexpr size_t kNameField = 5;

std::vector<std::string_view> TabFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Someone without a Swedish personal number gets a co-ordination number:
// the day of birth with 60 added.
constexpr int kCoordinationDayOffset = 60;

struct BirthDate {
  int year;
  int month;
  int day;
};

// The birth date that twelve identity digits begin with; none when they are
// not twelve digits or name no day of the calendar.
std::optional<BirthDate> BirthDateOf(std::string_view digits) {
  if (digits.size() != 12 || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto number = [&](size_t at, size_t length) { return std::stoi(std::string(digits.substr(at, length))); };
  BirthDate birth{number(0, 4), number(4, 2), number(6, 2)};
  if (birth.day > kCoordinationDayOffset) birth.day -= kCoordinationDayOffset;
  const bool ok =
      std::chrono::year_month_day(std::chrono::year(birth.year), std::chrono::month(static_cast<unsigned>(birth.month)),
                                  std::chrono::day(static_cast<unsigned>(birth.day)))
          .ok();
  if (!ok) return std::nullopt;
  return birth;
}

}  // namespace

std::string PatientListFileName(const LocalDateTime& day) {
  char name[32];
  std::snprintf(name, sizeof name, "SPDORAL_%04d%02d%02d.txt", day.year, day.month, day.day);
  return name;
}

PatientListRow ParsePatientListLine(std::string_view line) {
  const std::vector<std::string_view> fields = TabFields(line);
  if (fields.size() <= kNameField) {
    throw std::invalid_argument("the line has " + std::to_string(fields.size()) +
                                " fields; the identity number is the 5th and the name the 6th");
  }
  const std::string_view identity = Trim(fields[kIdentityField]);
  const std::string_view digits = identity.substr(0, 12);
  const std::optional<BirthDate> birth = BirthDateOf(digits);
  if (!birth) {
    throw std::invalid_argument("\"" + std::string(identity) +
                                "\" does not begin with a 12-digit personal identity number");
  }
  PatientListRow row;
  // A co-ordination number stays as the patient has it; only the birth date
  // is the real day.
  row.personnr = std::string(digits.substr(0, 8)) + "-" + std::string(digits.substr(8, 4));
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", birth->year, birth->month, birth->day);
  row.fodelsedag = date;
  row.kontrollnr = std::string(digits.substr(8, 4));
  row.kon = (digits[10] - '0') % 2 == 1 ? "M" : "K";

  const std::string_view name = fields[kNameField];
  // The first name is what follows the comma: a surname of two words
  // ("von Essen, Karl") must not lend its second word to it.
  const size_t comma = name.find(',');
  row.efternamn = std::string(Trim(name.substr(0, comma)));
  if (comma != std::string_view::npos) row.fornamn = std::string(Trim(name.substr(comma + 1)));
  const auto field = [&](size_t index) {
    return index < fields.size() ? std::string(Trim(fields[index])) : std::string();
  };
  row.adress = field(6);
  row.postnr = field(7);
  row.ort = field(8);
  return row;
}

}  // namespace vardbro
