#include "host/service/program_entry.h"

int main(int argc, char** argv) { return vardbro::RunVardbro(argc, argv); }
