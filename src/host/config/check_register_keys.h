#pragma once

namespace vardbro {

// Writes the default of each setting the program cannot do without when the
// value is missing or blank; runs first at every start, in every mode.
void CheckRegisterKeys();

}  // namespace vardbro
