// A library that leaves a mark when a process loads it: the file
// "<its own path>.loaded". Tests name it where a connection string could make
// the driver manager load a library, and then look for the mark.
#include <dlfcn.h>

#include <fstream>
#include <string>

namespace {

int anchor = 0;

__attribute__((constructor)) void LeaveMark() {
  Dl_info info{};
  if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return;
  std::ofstream(std::string(info.dli_fname) + ".loaded") << "loaded\n";
}

}  // namespace
