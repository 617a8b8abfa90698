/*
 * Writes the packaged unit text to standard output and exits with 1 when the write fails or
 * anything throws.
 */
#include <exception>
#include <iostream>

#include "program/service/systemd_unit.h"

int main() {
  try {
    std::cout << vardbro::PackagedUnitText();
    return std::cout.flush() ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "vardbro_package_unit: " << error.what() << '\n';
    return 1;
  }
}
