#include "operations/request/treatment_once.h"

#include "operations/request/tooth_codes.h"

namespace vardbro {

bool TreatmentOnce::First(TNVAdoQuery& row) {
  return seen_.emplace(row.FieldByName("UNIKNR").AsInteger(), ToothCode(row), PositionCode(row)).second;
}

}  // namespace vardbro
