// The operating-system layer. Everything outside src/os/ reaches the operating system
// through these declarations; exactly one port (win32/ or posix/) is compiled.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// Path separator of the port: a folder path handed around the program ends with it.
#if defined(_WIN32)
inline constexpr wchar_t kPathSeparator = L'\\';
#else
inline constexpr wchar_t kPathSeparator = L'/';
#endif

// ---- files and folders ----------------------------------------------------------------

// The system's temporary path without a trailing separator; empty when there is none.
std::wstring TempPath();

// ---- processes and threads ----------------------------------------------------------

// Id of the running process.
std::uint32_t CurrentProcessId();

// Waits on the current thread for the given time; the wait always runs to its end.
void TimedWait(unsigned milliseconds);

// Starts a program with a parameter text in a working folder without waiting for it.
// True when the system reports that the program was started.
bool StartProgram(const std::wstring& file, const std::wstring& parameters,
                  const std::wstring& folder);

// True when the file carries a valid code signature whose signer is `publisher`.
bool CodeSignatureNames(const std::wstring& file, const std::wstring& publisher);

}  // namespace os
