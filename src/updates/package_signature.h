// The keyed signature of an update package: the MD5 digest of the whole file, encrypted
// with Twofish in CBC mode (PKCS #7 padding) under the build's key and initialisation
// vector, as 64 upper-case hexadecimal digits.
#pragma once

#include <string>

// The signature of a file under the build's key and IV; empty when it cannot be read.
std::wstring PackageSignature(const std::wstring& packagePath);
// The same under another 16-byte key and IV (the publisher's tool may be given them).
std::wstring PackageSignature(const std::wstring& packagePath, const unsigned char* key, const unsigned char* iv);

// True when the file's signature equals `signature` exactly (case and length included).
bool VerifyPackage(const std::wstring& packagePath, const std::wstring& signature);
