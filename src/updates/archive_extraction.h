// Copies one named entry of a zip archive (the USB update archive) into a file.
#pragma once

#include <string>

// Finds the first entry whose whole stored name equals `entryName` regardless of the case
// of A-Z and writes it to `targetPath` in 64 KiB blocks, keeping the window alive between
// blocks. True when the entry was written completely and passed its CRC test; a partial
// or damaged copy is deleted. An entry marked read-only is extracted read-only.
bool ExtractArchiveEntry(const std::wstring& archivePath, const std::wstring& entryName,
                         const std::wstring& targetPath);
