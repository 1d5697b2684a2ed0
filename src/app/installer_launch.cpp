#include <cstdio>

#include "app/update.h"
#include "build_settings.h"
#include "os/os.h"
#include "system/qualified_path.h"

std::wstring InstallerToolParameters(std::uint32_t processId) {
  wchar_t text[20];
  std::swprintf(text, sizeof text / sizeof text[0], L"%08X", static_cast<unsigned>(processId));
  return text;
}

bool LaunchInstallerTool() {
  const std::wstring tool = CUpdatePath(L"BXUpdateTool.exe").FullPathW;
  const std::size_t last = tool.rfind(os::kPathSeparator);
  const std::wstring folder = last == std::wstring::npos ? tool : tool.substr(0, last);
  const std::wstring parameters = InstallerToolParameters(os::CurrentProcessId());

  // The tool runs with administrator rights: only a file signed by our publisher starts,
  // and it stays held from the check until it has been started.
  os::HeldFile* held = os::HoldFile(tool);
  if (held == nullptr) return false;
  const bool trusted = os::CodeSignatureNames(held, settings::kInstallerToolPublisher);
  const bool started = trusted && RunProgram(tool, parameters, folder);
  os::Release(held);
  return started;
}

bool RunProgram(const std::wstring& file, const std::wstring& parameters, const std::wstring& folder) {
  return os::StartProgram(file, parameters, folder);
}
