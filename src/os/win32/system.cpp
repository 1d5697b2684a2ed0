// Processes, waits, files, code trust and drives on Windows.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <process.h>
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdlib>
#include <cstring>

#include "os/os.h"
#include "util/text.h"

namespace os {

namespace {
// Windows refuses to overwrite or delete a read-only file. Not every implementation of the
// API does so for an administrator, so the rule is also applied here.
bool IsReadOnlyFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A symbolic link, junction or other reparse point. GetFileAttributesW reports the
// entry itself, not what it leads to.
bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Removes a link itself: a link to a folder (or a junction) goes with RemoveDirectoryW,
// which removes only the link, a link to a file with DeleteFileW.
bool RemoveLink(const std::wstring& path, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(path.c_str()) != FALSE
                                                       : DeleteFileW(path.c_str()) != FALSE;
}

// Attributes of what an open handle refers to; INVALID_FILE_ATTRIBUTES when unknown.
DWORD HandleAttributes(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

// The working folder, open for the rest of the process once claimed.
HANDLE HeldFolder = INVALID_HANDLE_VALUE;
}  // namespace

namespace {

// Access to the working folder and what is made in it: the system and administrators
// only, inherited by every file, nothing inherited from the user's temporary folder. The
// user's own unelevated programs can then neither change the files the installer tool
// will read nor turn the folder into a link.
constexpr wchar_t kPrivateFolderAccess[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

class SecurityDescriptor {
 public:
  SecurityDescriptor() {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateFolderAccess, SDDL_REVISION_1, &descriptor_,
                                                         nullptr);
  }
  ~SecurityDescriptor() { LocalFree(descriptor_); }
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }
  PACL Dacl() const {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    return descriptor_ != nullptr && GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted) && present
               ? dacl
               : nullptr;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Gives an existing folder (made by whoever came first) to the administrators, with the
// access above, through the handle that holds it.
bool MakePrivate(HANDLE folder, const SecurityDescriptor& access) {
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  if (access.Dacl() == nullptr || !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) {
    return false;
  }
  return SetSecurityInfo(folder, SE_FILE_OBJECT,
                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                         administrators, nullptr, access.Dacl(), nullptr) == ERROR_SUCCESS;
}

}  // namespace

FolderClaim ClaimPrivateFolder(const std::wstring& folder) {
  std::wstring path = folder;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  const SecurityDescriptor access;
  SECURITY_ATTRIBUTES attributes_of_new = {sizeof attributes_of_new, access.get(), FALSE};
  const bool created = CreateDirectoryW(path.c_str(), access.get() != nullptr ? &attributes_of_new : nullptr) != FALSE;
  if (!created && GetLastError() != ERROR_ALREADY_EXISTS) return FolderClaim::NotCreated;
  // Opened as the entry itself (a reparse point is not followed) and shared for reading
  // and writing but not for deleting: while the handle is open, the folder cannot be
  // renamed, removed or replaced by a junction.
  // (Listing access makes the handle count in the sharing checks; a handle for attributes
  // only would not stop a rename.)
  HANDLE handle = CreateFileW(path.c_str(),
                              FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC | WRITE_OWNER |
                                  SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FolderClaim::Refused;
  const DWORD attributes = HandleAttributes(handle);
  if (attributes == INVALID_FILE_ATTRIBUTES || IsLink(attributes) || IsLink(GetFileAttributesW(path.c_str()))) {
    CloseHandle(handle);
    return FolderClaim::Refused;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {  // a plain file: no folder can be made there
    CloseHandle(handle);
    return FolderClaim::NotCreated;
  }
  if (!MakePrivate(handle, access)) {
    CloseHandle(handle);
    return FolderClaim::Refused;
  }
  if (HeldFolder != INVALID_HANDLE_VALUE) CloseHandle(HeldFolder);
  HeldFolder = handle;
  return FolderClaim::Held;
}

std::wstring TempPath() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring path(buffer, length);
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void TimedWait(unsigned milliseconds) {
  // The thread's own handle is never signalled while it waits: the wait always times out.
  WaitForSingleObject(GetCurrentThread(), milliseconds);
}

bool StartProgram(const std::wstring& file, const std::wstring& parameters,
                  const std::wstring& folder) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

struct HeldFile {
  HANDLE handle;
  std::wstring path;
};

HeldFile* HoldFile(const std::wstring& path) {
  // The entry itself is opened: a link of this name is refused, not followed, and so is
  // anything that is not a file on disk (a device name).
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD attributes = HandleAttributes(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsLink(attributes)) {
    CloseHandle(handle);
    return nullptr;
  }
  return new HeldFile{handle, path};
}

void Release(HeldFile* file) {
  if (file == nullptr) return;
  CloseHandle(file->handle);
  delete file;
}

namespace {

// The signer's name as both ports compare it: the subject's only common name, in full
// (no display-name fallback to another attribute, no length cut). False when the
// subject has no common name or more than one.
bool SubjectCommonName(PCCERT_CONTEXT certificate, std::wstring* name) {
  CERT_NAME_INFO* subject = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, X509_NAME, certificate->pCertInfo->Subject.pbData,
                           certificate->pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &subject, &size)) {
    return false;
  }
  const CERT_RDN_ATTR* found = nullptr;
  int count = 0;
  for (DWORD i = 0; i < subject->cRDN; ++i) {
    for (DWORD k = 0; k < subject->rgRDN[i].cRDNAttr; ++k) {
      const CERT_RDN_ATTR& attribute = subject->rgRDN[i].rgRDNAttr[k];
      if (attribute.pszObjId != nullptr && std::strcmp(attribute.pszObjId, szOID_COMMON_NAME) == 0) {
        found = &attribute;
        ++count;
      }
    }
  }
  bool ok = false;
  if (count == 1) {
    CERT_RDN_VALUE_BLOB value = found->Value;
    const DWORD length = CertRDNValueToStrW(found->dwValueType, &value, nullptr, 0);  // with its terminator
    if (length > 1) {
      std::wstring text(length, L'\0');
      CertRDNValueToStrW(found->dwValueType, &value, &text[0], length);
      text.resize(length - 1);
      *name = text;
      // A name with a zero character in it reads differently to different readers.
      ok = text.find(L'\0') == std::wstring::npos;
    }
  }
  LocalFree(subject);
  return ok;
}

// True when the certificate either restricts its usage not at all or allows signing code.
bool MaySignCode(PCCERT_CONTEXT certificate) {
  DWORD size = 0;
  if (!CertGetEnhancedKeyUsage(certificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &size)) {
    return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);  // no usage extension
  }
  std::string buffer(size, '\0');
  auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(&buffer[0]);
  if (!CertGetEnhancedKeyUsage(certificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usage, &size)) return false;
  for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
    if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0) return true;
  }
  return false;
}

// The signer's chain checked explicitly, as WinVerifyTrust does inside on Windows: it
// must end in a trusted root, every signature in it must hold, and the signer must be
// allowed to sign code. Times and revocation are left to WinVerifyTrust (a timestamped
// signature stays valid after its certificate expires; no revocation check is made).
bool ChainTrustedForCode(PCCERT_CONTEXT signer) {
  CERT_CHAIN_PARA parameters = {};
  parameters.cbSize = sizeof parameters;
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_CODE_SIGNING)};
  parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
  parameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(nullptr, signer, nullptr, signer->hCertStore, &parameters, 0, nullptr, &chain)) {
    return false;
  }
  constexpr DWORD kRefused = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_NOT_SIGNATURE_VALID |
                             CERT_TRUST_IS_NOT_VALID_FOR_USAGE | CERT_TRUST_IS_PARTIAL_CHAIN |
                             CERT_TRUST_IS_CYCLIC | CERT_TRUST_INVALID_BASIC_CONSTRAINTS |
                             CERT_TRUST_IS_EXPLICIT_DISTRUST;
  CERT_CHAIN_POLICY_PARA policy = {};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_NOT_TIME_VALID_FLAGS | CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  CERT_CHAIN_POLICY_STATUS status = {};
  status.cbSize = sizeof status;
  bool trusted = (chain->TrustStatus.dwErrorStatus & kRefused) == 0 &&
                 CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, chain, &policy, &status) &&
                 status.dwError == 0 && chain->cChain > 0;
  // Every certificate of the chain must allow signing code where it restricts its usage
  // (Windows intersects the usages along the chain; this makes it explicit everywhere).
  for (DWORD i = 0; trusted && i < chain->rgpChain[0]->cElement; ++i) {
    trusted = MaySignCode(chain->rgpChain[0]->rgpElement[i]->pCertContext);
  }
  CertFreeCertificateChain(chain);
  return trusted;
}

}  // namespace

bool CodeSignatureNames(HeldFile* file, const std::wstring& publisher) {
  if (file == nullptr) return false;
  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = file->path.c_str();
  fileInfo.hFile = file->handle;  // the held file itself is read
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // No revocation check: updates from a USB drive run offline, where an online check
  // could only fail or stall. Trust rests on the chain to a trusted root and the signer.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

  bool named = false;
  if (status == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (signer != nullptr && signer->csCertChain > 0 && signer->pasCertChain[0].pCert != nullptr) {
      PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
      std::wstring name;
      named = SubjectCommonName(certificate, &name) && name == publisher && ChainTrustedForCode(certificate);
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return named;
}

std::uint32_t AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool SetAttributes(const std::wstring& path, std::uint32_t attributes) {
  // A link of this name is refused rather than followed to its target.
  if (IsLink(GetFileAttributesW(path.c_str()))) return false;
  return SetFileAttributesW(path.c_str(), attributes) != FALSE;
}

bool RemoveFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (IsLink(attributes)) return RemoveLink(path, attributes);
  if (IsReadOnlyFile(path)) return false;
  return DeleteFileW(path.c_str()) != FALSE;
}

bool MoveFileOver(const std::wstring& from, const std::wstring& to) {
  if (IsReadOnlyFile(to)) return false;
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
         FALSE;
}

std::wstring NativePath(const std::wstring& path) { return path; }

bool CreateFolderTree(const std::wstring& folder) {
  return SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr) == ERROR_SUCCESS;
}

FileForWriting* CreateForWriting(const std::wstring& path) {
  // A link of this name is removed and a file made in its place; the entry is opened
  // itself (FILE_FLAG_OPEN_REPARSE_POINT), so a link planted between the check and the
  // open is noticed on the handle, and the attempt repeated, before anything is written.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (IsLink(attributes) && !RemoveLink(path, attributes)) return nullptr;
    if (IsReadOnlyFile(path)) return nullptr;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const DWORD opened = HandleAttributes(handle);
    // (A hidden or system file is refused, as creating over it with FILE_ATTRIBUTE_NORMAL
    // would be.)
    if (opened != INVALID_FILE_ATTRIBUTES && (opened & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
      CloseHandle(handle);
      return nullptr;
    }
    if (opened != INVALID_FILE_ATTRIBUTES && !IsLink(opened) && GetFileType(handle) == FILE_TYPE_DISK) {
      if (SetEndOfFile(handle)) return reinterpret_cast<FileForWriting*>(handle);  // truncated to 0 bytes
      CloseHandle(handle);
      return nullptr;
    }
    CloseHandle(handle);
    if (opened == INVALID_FILE_ATTRIBUTES || !IsLink(opened)) return nullptr;
  }
  return nullptr;
}

std::uint32_t Write(FileForWriting* file, const void* data, std::uint32_t count) {
  if (file == nullptr) return 0;
  DWORD written = 0;
  if (!::WriteFile(reinterpret_cast<HANDLE>(file), data, count, &written, nullptr)) {
    GetLastError();  // fetched and ignored: the short count tells the caller
  }
  return written;
}

void Close(FileForWriting* file) {
  if (file != nullptr) CloseHandle(reinterpret_cast<HANDLE>(file));
}

struct FindSearch {
  HANDLE handle;
};

namespace {
void Fill(const WIN32_FIND_DATAW& data, FindData* entry) {
  entry->attributes = data.dwFileAttributes;
  entry->name = data.cFileName;
}
}  // namespace

FindSearch* FindFirst(const std::wstring& pattern, FindData* entry) {
  WIN32_FIND_DATAW data = {};
  HANDLE handle = FindFirstFileW(pattern.c_str(), &data);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  Fill(data, entry);
  return new FindSearch{handle};
}

bool FindNext(FindSearch* search, FindData* entry) {
  if (search == nullptr) return false;
  WIN32_FIND_DATAW data = {};
  if (!FindNextFileW(search->handle, &data)) return false;
  Fill(data, entry);
  return true;
}

void EndFind(FindSearch* search) {
  if (search == nullptr) return;
  ::FindClose(search->handle);
  delete search;
}

namespace {
struct ThreadStart {
  void (*routine)(void*);
  void* argument;
};

unsigned __stdcall ThreadMain(void* param) {
  ThreadStart start = *static_cast<ThreadStart*>(param);
  delete static_cast<ThreadStart*>(param);
  start.routine(start.argument);
  return 0;
}
}  // namespace

bool StartThread(void (*routine)(void*), void* argument) {
  auto* start = new ThreadStart{routine, argument};
  const uintptr_t thread = _beginthreadex(nullptr, 0, ThreadMain, start, 0, nullptr);
  if (thread == 0) {
    delete start;
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(thread));  // never joined
  return true;
}

void KeepAwake() { SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED); }

void Exit(int code) { std::exit(code); }

std::wstring ExpandEnvironment(const std::wstring& text) {
  wchar_t buffer[261] = {};
  const DWORD length = ExpandEnvironmentStringsW(text.c_str(), buffer, 261);
  if (length == 0 || length > 261) return text;  // failed or too long: the text as written
  return buffer;
}

bool FileVersionString(const std::wstring& file, const std::wstring& key, std::wstring* value) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return false;
  std::wstring block(size / sizeof(wchar_t) + 1, L'\0');
  if (!GetFileVersionInfoW(file.c_str(), 0, size, &block[0])) return false;
  const std::wstring query = L"\\StringFileInfo\\040904b0\\" + key;
  void* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(&block[0], query.c_str(), &text, &length) || text == nullptr) return false;
  *value = static_cast<const wchar_t*>(text);
  return true;
}

bool IsWindows8OrLater() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto getVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;  // 284
  if (getVersion == nullptr) return false;
  getVersion(&info);
  return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 2);
}

std::string NarrowPath(const std::wstring& path) { return ToNarrow(path); }

std::filesystem::path FileSystemPath(const std::wstring& path) { return std::filesystem::path(path); }

std::wstring FromFileSystemPath(const std::filesystem::path& path) { return path.wstring(); }

std::vector<std::wstring> RemovableDriveRoots() {
  std::vector<std::wstring> roots;
  wchar_t buffer[260] = {};
  if (GetLogicalDriveStringsW(259, buffer) == 0) return roots;
  for (const wchar_t* root = buffer; *root != L'\0'; root += wcslen(root) + 1) {
    if (root[0] < L'C') continue;  // drives A: and B: are never searched
    wchar_t volume[255];
    if (!GetVolumeInformationW(root, volume, 255, nullptr, nullptr, nullptr, nullptr, 0)) continue;
    if (GetDriveTypeW(root) != DRIVE_REMOVABLE) continue;
    roots.emplace_back(root);
  }
  return roots;
}

}  // namespace os
