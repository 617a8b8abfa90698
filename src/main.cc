#include <cstdio>

int main() {
  std::fputs("vardbro: the service engine is not built yet\n", stderr);
  return 2;
}
