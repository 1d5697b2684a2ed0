// talvex-publish: prepares and checks update sources for the Talvex Updater, with the
// program's own signature, index and archive code.
#include <minizip/zip.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/update.h"
#include "build_settings.h"
#include "os/os.h"
#include "platform/component_type.h"
#include "sources/inet_update.h"
#include "system/component_location.h"
#include "system/qualified_path.h"
#include "updates/index_chains.h"
#include "updates/package_signature.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace {

// The usage text goes to stdout for --help and to stderr when no command is given.
constexpr char kUsage[] =
    "usage: talvex-publish [--key-file FILE] COMMAND ...\n"
    "\n"
    "  sign FILE...                 print the package signature of each file: SIGNATURE  FILE\n"
    "  build MANIFEST OUTDIR [--verify-signature]\n"
    "                               write an update source from a release manifest: every\n"
    "                               index file with its signatures, the packages, and\n"
    "                               BXUpdateTool.exe after checking its FileDescription (and,\n"
    "                               with --verify-signature, its code signature)\n"
    "  pack SOURCE_DIR ARCHIVE      write the USB update archive (zip) of a source folder\n"
    "  verify-code FILE [PUBLISHER]  exit 0 when FILE carries a code signature (Authenticode)\n"
    "                               that the updater trusts, by PUBLISHER (default: the\n"
    "                               installer tool's publisher of the build settings)\n"
    "  check SOURCE_DIR [--device ROOT]\n"
    "                               validate a source; with a device tree (ROOT holds OEM/),\n"
    "                               print the chain each installed component would fetch\n"
    "\n"
    "  --key-file FILE   package signature key and IV from FILE (lines\n"
    "                    PackageSignatureKey=<32 hex digits>, PackageSignatureIV=<32 hex digits>)\n"
    "                    instead of those of the build settings\n"
    "\n"
    "Release manifest (XML):\n"
    "  <release>\n"
    "    <tool file=\"BXUpdateTool.exe\"/>\n"
    "    <component type=\"SOFTWARE\" id=\"Speech\">\n"
    "      <link from=\"1.00 2020-01-01\" to=\"1.01 2020-02-01\" file=\"speech/speech_1_01.upd\"\n"
    "            source=\"packages/speech_1_01.upd\"/>\n"
    "    </component>\n"
    "  </release>\n"
    "Paths in the manifest are relative to its folder; \"source\" defaults to \"file\".\n"
    "Exit codes: 0 done, 1 the input has faults (each is reported), 2 wrong usage.\n";

// Key and IV hold the package signature secret used by every Signature call. main fills them from
// the build settings before reading options, and --key-file overwrites them.
unsigned char Key[16];
unsigned char IV[16];

// Fail returns its code so callers can write "return Fail(...)". Code 1 marks faults in the input
// and code 2 marks wrong usage. Some callers call it only to report a fault and count it
// themselves.
int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "talvex-publish: %s\n", message.c_str());
  return code;
}

// Narrow is for messages only: code units below 0x80 pass through, and each other one becomes '?',
// so "été" prints as "?t?".
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Conversions between the program's wide text and library paths go through the port:
// the C++ library's own conversions throw on the Linux host for any non-ASCII letter.
std::wstring Wide(const fs::path& path) { return os::FromFileSystemPath(path); }
fs::path PathOf(const std::wstring& text) { return os::FileSystemPath(text); }

// Signature gives an empty string when the file cannot be read, and Sign treats that as
// unreadable.
std::wstring Signature(const fs::path& file) { return PackageSignature(Wide(file), Key, IV); }

// ParseHex needs exactly 32 hex digits and reads them two at a time into 16 bytes. For example,
// "00ff..." gives 0x00, then 0xff. A bad pair stops it with the earlier bytes already stored, and
// main then exits.
bool ParseHex(const std::string& hex, unsigned char* out) {
  if (hex.size() != 32) return false;
  for (int i = 0; i < 16; ++i) {
    const std::string byte = hex.substr(static_cast<std::size_t>(2 * i), 2);
    // Characters are checked first because strtoul alone would accept a sign or a space in the
    // pair.
    if (byte.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    out[i] = static_cast<unsigned char>(std::strtoul(byte.c_str(), nullptr, 16));
  }
  return true;
}

// ReadKeyFile needs both lines to parse. A later line with the same prefix replaces the earlier
// result, so a bad repeat turns a good key back to false.
bool ReadKeyFile(const char* path) {
  std::ifstream in(path);
  if (!in) return false;
  bool key = false, iv = false;
  for (std::string line; std::getline(in, line);) {
    // Dropping a trailing '\r' lets files with CRLF line ends parse.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // 20 and 19 are the lengths of the two prefixes.
    if (line.rfind("PackageSignatureKey=", 0) == 0) key = ParseHex(line.substr(20), Key);
    if (line.rfind("PackageSignatureIV=", 0) == 0) iv = ParseHex(line.substr(19), IV);
  }
  return key && iv;
}

// ---- sign --------------------------------------------------------------------------

int Sign(int argc, char** argv) {
  // With no file given, this is a usage error, code 2. An unreadable file sets status 1, but the
  // remaining files are still signed.
  if (argc < 1) return Fail("sign: no file given", 2);
  int status = 0;
  for (int i = 0; i < argc; ++i) {
    const std::wstring signature = Signature(fs::u8path(argv[i]));
    if (signature.empty()) {
      status = Fail(std::string("cannot read ") + argv[i]);
      continue;
    }
    std::printf("%s  %s\n", Narrow(signature).c_str(), argv[i]);
  }
  return status;
}

// ---- verify-code -------------------------------------------------------------------

// The updater's own trust check (the held file, its Authenticode signature, the chain to a
// trusted root, the signer's common name), for any executable: a release engineer checks
// a signed build with it.
bool TrustedCode(const fs::path& file, const std::wstring& publisher) {
  // The file is held for the whole check and released afterwards.
  os::HeldFile* held = os::HoldFile(Wide(file));
  const bool trusted = held != nullptr && os::CodeSignatureNames(held, publisher);
  os::Release(held);
  return trusted;
}

int VerifyCode(int argc, char** argv) {
  if (argc < 1 || argc > 2) return Fail("verify-code: FILE [PUBLISHER]", 2);
  // The publisher argument is converted from UTF-8 through a path, so non-ASCII names on the
  // command line arrive as wide text.
  const std::wstring publisher = argc == 2 ? Wide(fs::u8path(argv[1])) : settings::kInstallerToolPublisher;
  if (!TrustedCode(fs::u8path(argv[0]), publisher)) {
    return Fail(std::string(argv[0]) + " carries no trusted code signature of \"" + Narrow(publisher) + "\"");
  }
  std::printf("%s: trusted, signed by \"%s\"\n", argv[0], Narrow(publisher).c_str());
  return 0;
}

// ---- build -------------------------------------------------------------------------

bool CheckTool(const fs::path& tool, bool verifySignature, std::string* why) {
  // The tool must carry the expected FileDescription and, when asked, a trusted code signature.
  // why is filled in only when the result is false.
  std::wstring description;
  if (!GetFileVersionString(Wide(tool), L"FileDescription", &description)) {
    *why = "has no FileDescription in its version resource (string table 040904b0)";
    return false;
  }
  if (description != kInstallerToolDescription) {
    *why = "has the FileDescription \"" + Narrow(description) + "\", not \"Bremlix Update Tool\"";
    return false;
  }
  if (verifySignature) {
    if (!TrustedCode(tool, settings::kInstallerToolPublisher)) {
      *why = "carries no trusted code signature of \"" + Narrow(settings::kInstallerToolPublisher) + "\"";
      return false;
    }
  }
  return true;
}

// build first checks the whole manifest and counts faults, so one run reports them all. Only with
// no faults does it copy the tool and packages and write one index per type.
int Build(int argc, char** argv) {
  // The third argument, when present, must be exactly "--verify-signature". Later, argc == 3
  // stands for that option.
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--verify-signature") != 0)) {
    return Fail("build: MANIFEST OUTDIR [--verify-signature]", 2);
  }
  const fs::path manifest = fs::u8path(argv[0]);
  const fs::path base = manifest.parent_path();
  const fs::path out = fs::u8path(argv[1]);
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_file(manifest.c_str());
  if (!parsed) return Fail(std::string("cannot read the manifest ") + argv[0] + ": " + parsed.description());
  const pugi::xml_node release = document.child(L"release");
  if (!release) return Fail("the manifest has no <release> element");

  int faults = 0;
  const pugi::xml_node toolNode = release.child(L"tool");
  // A missing tool only counts as a fault, so the checks of the components still run.
  if (!toolNode || !*toolNode.attribute(L"file").value()) {
    ++faults;
    Fail("the manifest names no <tool file=\"...\"/>");
  }
  std::map<ComponentType, std::vector<pugi::xml_node>> components;
  for (pugi::xml_node component : release.children(L"component")) {
    const std::wstring typeName = component.attribute(L"type").value();
    const ComponentType type = ComponentTypeFromName(typeName);
    // UNKNOWN and TYPE_COUNT are refused because the index loop below only covers the types before
    // UNKNOWN.
    if (type == TYPE_COUNT || type == UNKNOWN) {
      ++faults;
      Fail("component \"" + Narrow(component.attribute(L"id").value()) + "\": type \"" + Narrow(typeName) +
           "\" names no kind with an index");
      continue;
    }
    if (!*component.attribute(L"id").value()) {
      ++faults;
      Fail("a component of type " + Narrow(typeName) + " has no id");
      continue;
    }
    // Components are grouped by type, in manifest order, so each index lists only its own kind.
    components[type].push_back(component);
  }
  // Every package: a plain name, a readable file.
  for (auto& [type, list] : components) {
    for (pugi::xml_node component : list) {
      for (pugi::xml_node link : component.children(L"link")) {
        const std::wstring file = link.attribute(L"file").value();
        // "source" falls back to "file" when it is empty or missing.
        const std::wstring source = *link.attribute(L"source").value() ? link.attribute(L"source").value() : file;
        // The published name must end in a plain file name and give non-empty narrow text. Only
        // then is the package looked for, relative to the manifest's folder.
        if (!IsPlainFileName(LastNameComponent(file)) || ToNarrow(file).empty()) {
          ++faults;
          Fail("link file \"" + Narrow(file) + "\" does not end in a plain file name");
        } else if (!fs::is_regular_file(base / PathOf(source))) {
          ++faults;
          Fail("package " + (base / PathOf(source)).u8string() + " is missing");
        }
      }
    }
  }
  std::string why;
  const fs::path tool = base / PathOf(toolNode.attribute(L"file").value());
  // The tool is checked only when the manifest names one.
  if (toolNode && !CheckTool(tool, argc == 3, &why)) {
    ++faults;
    Fail("the installer tool " + tool.u8string() + " " + why);
  }
  // Any fault means nothing at all is written.
  if (faults > 0) return Fail(std::to_string(faults) + " fault(s): nothing written");

  fs::create_directories(out);
  // The tool is always published as BXUpdateTool.exe, the name check looks for.
  fs::copy_file(tool, out / "BXUpdateTool.exe", fs::copy_options::overwrite_existing);
  // Every type from SOFTWARE up to UNKNOWN gets an index, including types with no component, which
  // get an empty <updates> element.
  for (int t = SOFTWARE; t < UNKNOWN; ++t) {
    const auto type = static_cast<ComponentType>(t);
    pugi::xml_document index;
    pugi::xml_node updates = index.append_child(L"updates");
    for (pugi::xml_node component : components[type]) {
      pugi::xml_node entry = updates.append_child(L"component");
      entry.append_child(L"id").text().set(component.attribute(L"id").value());
      for (pugi::xml_node link : component.children(L"link")) {
        const std::wstring file = link.attribute(L"file").value();
        const std::wstring source = *link.attribute(L"source").value() ? link.attribute(L"source").value() : file;
        const fs::path target = out / PathOf(file);
        fs::create_directories(target.parent_path());
        fs::copy_file(base / PathOf(source), target, fs::copy_options::overwrite_existing);
        pugi::xml_node version = entry.append_child(L"version");
        version.append_child(L"from").text().set(link.attribute(L"from").value());
        version.append_child(L"to").text().set(link.attribute(L"to").value());
        pugi::xml_node update = version.append_child(L"update");
        update.append_child(L"file").text().set(file.c_str());
        // The signature is taken from the copy in the output folder, with the current Key and IV,
        // so it covers the bytes actually published.
        update.append_child(L"signature").text().set(Signature(target).c_str());
      }
    }
    // Index files are written as tab-indented UTF-8. If one fails, the build stops and the files
    // already written stay.
    if (!index.save_file((out / IndexFileName(type)).c_str(), L"\t", pugi::format_default, pugi::encoding_utf8)) {
      return Fail("cannot write " + (out / IndexFileName(type)).u8string());
    }
  }
  std::printf("update source written to %s\n", out.u8string().c_str());
  return 0;
}

// ---- pack --------------------------------------------------------------------------

int Pack(int argc, char** argv) {
  // pack takes exactly two arguments.
  if (argc != 2) return Fail("pack: SOURCE_DIR ARCHIVE", 2);
  const fs::path source = fs::u8path(argv[0]);
  if (!fs::is_directory(source)) return Fail(std::string(argv[0]) + " is not a folder");
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Files are sorted so the archive order does not depend on directory order.
  std::sort(files.begin(), files.end());
  // The archive path is handed to minizip as narrow text through the port.
  const std::string archivePath = os::NarrowPath(Wide(fs::u8path(argv[1])));
  zipFile zip = zipOpen(archivePath.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return Fail(std::string("cannot create ") + argv[1]);
  int status = 0;
  std::vector<char> buffer(1 << 16);
  for (const fs::path& file : files) {
    // Entry names are relative to the source folder and use '/' separators. A name with no narrow
    // form comes out empty and stops the pack below.
    const std::string name = ToNarrow(Wide(fs::relative(file, source).generic_string()));
    zip_fileinfo info = {};
    // Every entry gets the same fixed date rather than the file's modification time.
    info.tmz_date.tm_year = 1980;  // entries carry no time of their own
    info.tmz_date.tm_mday = 1;
    if (name.empty() || zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                            Z_DEFLATED, Z_DEFAULT_COMPRESSION) != ZIP_OK) {
      status = Fail("cannot add " + file.u8string());
      break;
    }
    std::ifstream in(file, std::ios::binary);
    // The last read fails when fewer than 65536 bytes remain, but gcount still holds them. For
    // example, a 70000-byte file is written as 65536 bytes, then 4464.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      if (zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(in.gcount())) != ZIP_OK) {
        status = Fail("cannot write " + file.u8string() + " into the archive");
        break;
      }
    }
    // The entry is closed even after a write error, before the loop stops.
    zipCloseFileInZip(zip);
    if (status != 0) break;
  }
  // zipClose runs on every path. Its failure is reported only when nothing failed before.
  if (zipClose(zip, nullptr) != ZIP_OK && status == 0) status = Fail(std::string("cannot finish ") + argv[1]);
  if (status == 0) std::printf("%zu files packed into %s\n", files.size(), argv[1]);
  return status;
}

// ---- check -------------------------------------------------------------------------

// Walks the installed components as the program does and prints, for each, the packages
// its chain would fetch, without fetching anything.
class DryRun final : public Update {
 public:
  // Each fetch only records the package name and reports success, so the base walk goes on along
  // the chain as if the file had arrived.
  bool FetchFile(const std::wstring& name, const wchar_t*) override {
    chain_.push_back(name);
    return true;
  }
  bool CheckComponent(const std::wstring& versionFile, const std::wstring& id, std::int32_t* count,
                      bool countOnly) override {
    // The chain is cleared per component. The base CheckComponent then drives the FetchFile calls
    // that fill it.
    chain_.clear();
    const bool ok = Update::CheckComponent(versionFile, id, count, countOnly);
    CVersionInfo record(versionFile, id);
    // A line is printed only when the version file loads. The id, when given, is shown in place of
    // the record's Name.
    if (record.Load()) {
      std::string line = "  " + Narrow(ComponentTypeNames[record.Type]) + " " +
                         Narrow(id.empty() ? record.Name : id) + " " + Narrow(VersionKey(record)) + ": ";
      if (chain_.empty()) line += "up to date";
      for (std::size_t i = 0; i < chain_.size(); ++i) line += (i ? " -> " : "") + Narrow(chain_[i]);
      std::printf("%s\n", line.c_str());
    }
    return ok;
  }
  // Open reports success without opening anything.
  bool Open() override { return true; }
  bool IsNetworkSource() override { return true; }

 private:
  std::vector<std::wstring> chain_;
};

// check accepts either one argument or three with "--device" in the middle.
int Check(int argc, char** argv) {
  if (argc != 1 && !(argc == 3 && std::strcmp(argv[1], "--device") == 0)) {
    return Fail("check: SOURCE_DIR [--device ROOT]", 2);
  }
  const fs::path source = fs::u8path(argv[0]);
  if (!fs::is_directory(source)) return Fail(std::string(argv[0]) + " is not a folder");
  int faults = 0;
  // Faults go to stdout with the summary, unlike Fail's messages, so the report is one stream.
  auto fault = [&faults](const std::string& text) {
    ++faults;
    std::printf("FAULT %s\n", text.c_str());
  };

  std::string why;
  // The tool's description is checked, but never its code signature.
  if (!fs::is_regular_file(source / "BXUpdateTool.exe")) {
    fault("BXUpdateTool.exe is missing");
  } else if (!CheckTool(source / "BXUpdateTool.exe", false, &why)) {
    fault("BXUpdateTool.exe " + why);
  }
  int links = 0;
  for (int t = SOFTWARE; t < UNKNOWN; ++t) {
    const auto type = static_cast<ComponentType>(t);
    const std::string indexName = Narrow(IndexFileName(type));
    // PLATFORM and VOICE indexes may be absent. Once present, they must parse like the others.
    const bool optional = type == PLATFORM || type == VOICE;
    pugi::xml_document index;
    const fs::path indexPath = source / IndexFileName(type);
    if (!fs::exists(indexPath)) {
      if (!optional) fault(indexName + " is missing");
      continue;
    }
    if (!index.load_file(indexPath.c_str(), pugi::parse_default, pugi::encoding_auto) || !index.child(L"updates")) {
      fault(indexName + (optional ? " (optional) " : " ") + "does not parse or has no <updates> element");
      continue;
    }
    std::set<std::wstring> ids;
    // Only element children of <updates> are entries.
    for (pugi::xml_node entry = index.child(L"updates").first_child(); entry; entry = entry.next_sibling()) {
      if (entry.type() != pugi::node_element) continue;
      const pugi::xml_node id = entry.child(L"id");
      const std::string where = indexName + " entry \"" + Narrow(id.child_value()) + "\"";
      if (!id) {
        fault(indexName + ": an entry without <id>");
        continue;
      }
      if (!ids.insert(id.child_value()).second) fault(where + ": the id appears again; only the first entry counts");
      std::vector<pugi::xml_node> chain;
      // The chain is walked with NextVersionEntry from the id and then from each link, the same
      // order the program follows.
      for (pugi::xml_node link = NextVersionEntry(id); link; link = NextVersionEntry(link)) chain.push_back(link);
      for (std::size_t i = 0; i < chain.size(); ++i) {
        ++links;
        const std::wstring file = chain[i].child(L"update").child(L"file").child_value();
        const std::wstring signature = chain[i].child(L"update").child(L"signature").child_value();
        const std::string link = where + " link " + std::to_string(i + 1) + " (" + Narrow(file) + ")";
        // Name, presence and signature are checked in that order, and only the first failure for a
        // link is reported.
        if (!IsPlainFileName(LastNameComponent(file)) || ToNarrow(file).empty()) {
          fault(link + ": the name does not end in a plain file name");
        } else if (!fs::is_regular_file(source / PathOf(file))) {
          fault(link + ": the file is missing");
        } else if (Signature(source / PathOf(file)) != signature) {
          fault(link + ": the signature does not match the file");
        }
        // A link whose `from` is the `to` of a later link is never reached by the single
        // forward pass of the program.
        const std::wstring from = chain[i].child(L"from").child_value();
        // For example, link 1 going from B to C and link 2 going from A to B: link 1's from equals
        // link 2's to, so link 1 is reported.
        for (std::size_t k = i + 1; k < chain.size(); ++k) {
          if (from == chain[k].child(L"to").child_value()) {
            fault(link + ": stands before link " + std::to_string(k + 1) + ", which leads to it; a forward pass never reaches it");
            break;
          }
        }
      }
    }
  }
  // The summary counts only the checks above. The device walk below adds no faults.
  std::printf("%d link(s) checked, %d fault(s)\n", links, faults);

  if (argc == 3) {
    // The program's own walk, over a scratch temporary folder holding the source's indexes.
    const fs::path device = fs::absolute(fs::u8path(argv[2]));
    // The scratch folder is named by process id.
    const fs::path scratch = fs::temp_directory_path() / ("talvex-publish-" + std::to_string(os::CurrentProcessId()));
    // A fresh folder of its own: one that is already there may belong to someone else.
    std::error_code made;
    // create_directory fails when the folder already exists, so an existing folder is never used.
    if (!fs::create_directory(scratch, made)) return Fail("cannot make the scratch folder " + scratch.u8string());
#ifdef _WIN32
    // These variables make the program's own path code resolve the system root to the device tree
    // and its temporary folder to the scratch folder. On other hosts, TMPDIR plays the part of TMP
    // and TEMP.
    _wputenv_s(L"SYSTEMROOT", device.wstring().c_str());
    _wputenv_s(L"TMP", scratch.wstring().c_str());
    _wputenv_s(L"TEMP", scratch.wstring().c_str());
#else
    setenv("SYSTEMROOT", device.c_str(), 1);
    setenv("TMPDIR", scratch.c_str(), 1);
#endif
    // CUpdatePath is built after the environment change, so it names a folder under the redirected
    // locations. The indexes are copied there.
    const fs::path folder = PathOf(CUpdatePath().FullPathW);
    for (int t = SOFTWARE; t < UNKNOWN; ++t) {
      const fs::path index = source / IndexFileName(static_cast<ComponentType>(t));
      if (fs::exists(index)) fs::copy_file(index, folder / index.filename(), fs::copy_options::overwrite_existing);
    }
    std::printf("installed components of %s:\n", device.u8string().c_str());
    DryRun dry;
    // CheckAllComponents calls the overridden CheckComponent for each installed component it
    // finds.
    dry.CheckAllComponents(nullptr, false);
    std::error_code ignored;
    // Errors while removing the scratch folder are ignored.
    fs::remove_all(scratch, ignored);
  }
  return faults == 0 ? 0 : 1;
}

}  // namespace

// The key and IV defaults are set before the options, so --key-file can replace them.
int main(int argc, char** argv) {
  std::memcpy(Key, settings::kPackageSignatureKey, 16);
  std::memcpy(IV, settings::kPackageSignatureIV, 16);
  int first = 1;
  // Help is recognised only as the first argument.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // --key-file must come before the command, which then starts at argv[3].
  if (argc > 2 && std::strcmp(argv[1], "--key-file") == 0) {
    if (!ReadKeyFile(argv[2])) return Fail(std::string("cannot read a key and an IV from ") + argv[2], 2);
    first = 3;
  }
  if (argc <= first) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[first];
  // Each command gets only the arguments after its own name.
  const int rest = argc - first - 1;
  char** args = argv + first + 1;
  if (command == "sign") return Sign(rest, args);
  if (command == "build") return Build(rest, args);
  if (command == "pack") return Pack(rest, args);
  if (command == "check") return Check(rest, args);
  if (command == "verify-code") return VerifyCode(rest, args);
  std::fprintf(stderr, "talvex-publish: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
  return 2;
}
