// Fetches one file from an update server with the program's own download code:
//   fetch_bench SERVER NAME
// (SERVER is scheme, host and port; the file goes to the temporary folder as usual).
// Exit code 0 when the download succeeded. Prints the peak resident memory of its own
// process (VmHWM, which starts afresh at exec) as "peak_rss_kib=N" on standard error.
#include <cstdio>
#include <fstream>
#include <string>

#include "sources/inet_update.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fetch_bench SERVER NAME\n");
    return 2;
  }
  const std::string server = argv[1], name = argv[2];
  bool ok = false;
  {
    INetUpdate update(std::wstring(server.begin(), server.end()));
    ok = update.Open() && update.FetchFile(std::wstring(name.begin(), name.end()), nullptr);
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) std::fprintf(stderr, "peak_rss_kib=%ld\n", std::stol(line.substr(6)));
  }
  return ok ? 0 : 1;
}
