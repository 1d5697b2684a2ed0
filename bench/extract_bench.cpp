// Extracts one entry of a zip archive with the program's own code:
//   extract_bench ARCHIVE ENTRY TARGET
#include <cstdio>
#include <string>

#include "updates/archive_extraction.h"
#include "util/text.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: extract_bench ARCHIVE ENTRY TARGET\n");
    return 2;
  }
  return ExtractArchiveEntry(ToWide(argv[1]), ToWide(argv[2]), ToWide(argv[3])) ? 0 : 1;
}
