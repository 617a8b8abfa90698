#pragma once

#include <curl/curl.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <string>

namespace vardbro::bench {

// The entry of an in-process benchmark whose one option sets its size
// ("--answers N"): a usage error gives 2, a failure escaping the run 1,
// otherwise what the run gives.
inline int RunSized(int argc, char** argv, const std::string& program, const std::string& option, int size,
                    const std::function<int(int)>& run) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == option && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      size = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: " << program << " [" << option << " N]\n";
      return 2;
    }
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  try {
    return run(size);
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << "\n";
    return 1;
  }
}

}  // namespace vardbro::bench
