// Times the counting pass over many installed components: COMPONENTS subfolder components
// of type SOFTWARE, each found in an index of ENTRIES entries (the component's entry in
// the middle of it), each with one applicable link.
//   counting_bench WORKDIR [COMPONENTS [ENTRIES [ROUNDS]]]
// WORKDIR is made and used as SYSTEMROOT and TMPDIR. Prints the time per component.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sources/inet_update.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: counting_bench WORKDIR [COMPONENTS [ENTRIES [ROUNDS]]]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path work = fs::absolute(argv[1]);
  const int components = argc > 2 ? std::atoi(argv[2]) : 200;
  const int entries = argc > 3 ? std::atoi(argv[3]) : 2000;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  fs::create_directories(work / "OEM" / "ComponentInfo");
  fs::create_directories(work / "tmp" / "DUV_Talvex_Software_Updates");
  setenv("SYSTEMROOT", work.c_str(), 1);
  setenv("TMPDIR", (work / "tmp").c_str(), 1);

  std::ofstream(work / "OEM" / "ComponentInfo" / "software_info.xml")
      << "<ComponentInfo><Path>" << (work / "components").string() << "</Path></ComponentInfo>";
  for (int c = 0; c < components; ++c) {
    const fs::path folder = work / "components" / ("comp" + std::to_string(c * entries / components));
    fs::create_directories(folder);
    std::ofstream(folder / "Version.xml")
        << "<VersionInfo><Name>n</Name><Type>SOFTWARE</Type><VersionData><MajorVersion>1</MajorVersion>"
           "<MinorVersion>0</MinorVersion><Date>2020-01-01</Date></VersionData><PrerequisiteData/></VersionInfo>";
  }
  std::ofstream index(work / "tmp" / "DUV_Talvex_Software_Updates" / "software.xml");
  index << "<updates>";
  for (int e = 0; e < entries; ++e) {
    index << "<component><id>comp" << e << "</id><version><from>1.00 2020-01-01</from><to>1.01 2020-02-01</to>"
          << "<update><file>comp" << e << ".upd</file><signature>"
          << std::string(64, 'A') << "</signature></update></version></component>";
  }
  index << "</updates>";
  index.close();

  INetUpdate update(L"http://127.0.0.1:9");
  double best = 1e9;
  std::int32_t total = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    if (!update.CheckAllComponents(&total, true)) return 1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  std::printf("counting pass: %d components, index of %d entries: %d updates, best of %d rounds %.3f s, "
              "%.2f ms per component\n",
              components, entries, total, rounds, best, best * 1000 / components);
  return total == components ? 0 : 1;
}
