// talvex-publish: prepares update sources for the Talvex Updater.
//
//   talvex-publish sign FILE...   prints each file's package signature and name
//
// The signature key and IV are those of this build's settings.
#include <cstdio>
#include <cstring>
#include <string>

#include "updates/package_signature.h"
#include "util/text.h"

namespace {

int Usage(FILE* to) {
  std::fprintf(to,
               "usage: talvex-publish sign FILE...\n"
               "  sign   print the package signature of each file: SIGNATURE  FILE\n");
  return to == stdout ? 0 : 2;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout);
  if (argc < 3 || std::strcmp(argv[1], "sign") != 0) return Usage(stderr);
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    // File names pass through as bytes, as the program's narrow/wide conversion keeps them.
    const std::wstring signature = PackageSignature(ToWide(argv[i]));
    if (signature.empty()) {
      std::fprintf(stderr, "talvex-publish: cannot read %s\n", argv[i]);
      status = 1;
      continue;
    }
    std::printf("%s  %s\n", Narrow(signature).c_str(), argv[i]);
  }
  return status;
}
