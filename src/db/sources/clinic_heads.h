#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/data_module.h"

// The head of clinic (user id of the requests) and the organisation number
// of a clinic; identity numbers come back cleaned (CleanId).
namespace vardbro {

// By organisation number, among the active clinics: the first whose ORGNR is
// exactly organisationNumber, when its head, number and FK clinic id are all set;
// otherwise the first active clinic where they are (failing that, the last
// clinic's values, empty when there is none). Both arguments are replaced,
// and the clinic's FK id (LEVNR1) is given when asked for.
void GetKlinikChef(DataModule& dm, std::string& userId, std::string& organisationNumber,
                   std::string* clinicId = nullptr);
// By clinic number (an inactive or unknown clinic gives empty texts).
void GetKlinikChef(DataModule& dm, int32_t kliniknr, std::string& userId, std::string& organisationNumber);
// The same, with the clinic's FK id (LEVNR1) and name.
void GetKlinikChef(DataModule& dm, int32_t kliniknr, std::string& userId, std::string& organisationNumber,
                   std::string& clinicId, std::string& clinicName);

// The head of the active clinic with that organisation number, tried as
// given and then cleaned; empty when there is none.
std::string GetKlinikChef2(DataModule& dm, std::string_view organisationNumber);

}  // namespace vardbro
