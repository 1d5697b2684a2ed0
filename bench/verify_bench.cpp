// Computes the package signature of one file with the program's own code:
//   verify_bench FILE      prints the signature
#include <cstdio>
#include <string>

#include "updates/package_signature.h"
#include "util/text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: verify_bench FILE\n");
    return 2;
  }
  const std::wstring signature = PackageSignature(ToWide(argv[1]));
  if (signature.empty()) return 1;
  std::printf("%s\n", ToNarrow(signature).c_str());
  return 0;
}
