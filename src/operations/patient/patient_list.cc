#include "operations/patient/patient_list.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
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

bool IsDate(int year, int month, int day) {
  return std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day)))
      .ok();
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
  const bool twelveDigits =
      digits.size() == 12 && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!twelveDigits || !IsDate(std::stoi(std::string(digits.substr(0, 4))), std::stoi(std::string(digits.substr(4, 2))),
                               std::stoi(std::string(digits.substr(6, 2))))) {
    throw std::invalid_argument("\"" + std::string(identity) +
                                "\" does not begin with a 12-digit personal identity number");
  }
  PatientListRow row;
  row.personnr = std::string(digits.substr(0, 8)) + "-" + std::string(digits.substr(8, 4));
  row.fodelsedag = std::string(digits.substr(0, 4)) + "-" + std::string(digits.substr(4, 2)) + "-" +
                   std::string(digits.substr(6, 2));
  row.kontrollnr = std::string(digits.substr(8, 4));
  row.kon = (digits[10] - '0') % 2 == 1 ? "M" : "K";

  const std::string_view name = fields[kNameField];
  // The first name is what follows the comma: a surname of two words
  // ("von Essen, Karl") must not lend its second word to it.
  const size_t comma = name.find(',');
  row.efternamn = std::string(Trim(name.substr(0, comma)));
  if (comma != std::string_view::npos) row.fornamn = std::string(Trim(name.substr(comma + 1)));
  const auto field = [&](size_t index) { return index < fields.size() ? std::string(Trim(fields[index])) : std::string(); };
  row.adress = field(6);
  row.postnr = field(7);
  row.ort = field(8);
  return row;
}

}  // namespace vardbro
