/*
 * Parses a PE image in memory to fetch one version-resource string without loading the file
 * through Windows. PeVersionString walks the headers to the resource directory, descends three
 * resource levels with FindEntry and maps each RVA to a file offset with RvaToOffset. It then
 * descends the version data's nested nodes with ReadNode and FindChild. Every read goes through
 * Bytes, and each offset is checked with Has before U16 or U32 touch it.
 */
#include "util/pe_version.h"

#include <cstdint>

#include "util/text.h"

namespace {

// Bounds-checked little-endian reads over the image.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  bool Has(std::size_t offset, std::size_t count) const {
    // Written as count <= size - offset so that a huge offset plus count cannot wrap around and
    // pass.
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  std::uint32_t U16(std::size_t offset) const {
    // No bounds check here; callers call Has first.
    return static_cast<unsigned char>(data_[offset]) | static_cast<unsigned char>(data_[offset + 1]) << 8;
  }
  std::uint32_t U32(std::size_t offset) const { return U16(offset) | U16(offset + 2) << 16; }

 private:
  std::string_view data_;
};

struct Section {
  std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

// File offset of an RVA through the section table; false when no section holds it.
bool RvaToOffset(const Bytes& b, std::size_t sections, unsigned count, std::uint32_t rva, std::size_t* offset) {
  for (unsigned i = 0; i < count; ++i) {
    // Each section header is 40 bytes; the fields at 8, 12, 16 and 20 are virtual size, virtual
    // address, raw size and raw offset.
    const std::size_t s = sections + 40u * i;
    if (!b.Has(s, 40)) return false;
    const Section sec{b.U32(s + 12), b.U32(s + 8), b.U32(s + 16), b.U32(s + 20)};
    // A section covers the larger of its two sizes in memory, but only its raw part has bytes in
    // the file.
    const std::uint32_t span = sec.virtualSize > sec.rawSize ? sec.virtualSize : sec.rawSize;
    if (rva >= sec.virtualAddress && rva - sec.virtualAddress < span) {
      const std::uint32_t delta = rva - sec.virtualAddress;
      if (delta >= sec.rawSize) return false;  // not backed by the file
      *offset = static_cast<std::size_t>(sec.rawOffset) + delta;
      return true;
    }
  }
  return false;
}

// The entry of a resource directory with the given id (or the first entry when id < 0).
bool FindEntry(const Bytes& b, std::size_t base, std::size_t directory, long id, std::uint32_t* target) {
  if (!b.Has(directory, 16)) return false;
  // Named entries come first, then id entries; an id is only sought among the latter, with the
  // name flag bit clear.
  const unsigned named = b.U16(directory + 12), ids = b.U16(directory + 14);
  for (unsigned i = 0; i < named + ids; ++i) {
    const std::size_t e = directory + 16 + 8u * i;
    if (!b.Has(e, 8)) return false;
    const std::uint32_t name = b.U32(e);
    if (id < 0 || (i >= named && (name & 0x80000000u) == 0 && name == static_cast<std::uint32_t>(id))) {
      *target = b.U32(e + 4);
      (void)base;
      return true;
    }
  }
  return false;
}

// Rounds up to a multiple of 4 counted from origin: origin 100 and offset 105 give 108, and 108
// stays 108.
bool Align4(std::size_t* offset, std::size_t origin) {
  *offset = origin + ((*offset - origin + 3) & ~static_cast<std::size_t>(3));
  return true;
}

// One node of the version data: length, value length, type, key, then value and children.
struct Node {
  std::size_t start = 0, end = 0, value = 0, children = 0;
  std::uint32_t valueLength = 0, type = 0;
  std::wstring key;
};

bool ReadNode(const Bytes& b, std::size_t start, std::size_t limit, std::size_t origin, Node* node) {
  if (!b.Has(start, 6) || start + 6 > limit) return false;
  const std::uint32_t length = b.U16(start);
  // A length below the 6-byte header or past the parent's end is malformed; the minimum also keeps
  // every node at least 6 bytes long.
  if (length < 6 || start + length > limit) return false;
  node->start = start;
  node->end = start + length;
  node->valueLength = b.U16(start + 2);
  node->type = b.U16(start + 4);
  node->key.clear();
  std::size_t p = start + 6;
  for (;; p += 2) {
    // The key must end with a zero inside the node.
    if (p + 2 > node->end) return false;
    const std::uint32_t c = b.U16(p);
    if (c == 0) break;
    node->key.push_back(static_cast<wchar_t>(c));
  }
  p += 2;
  Align4(&p, origin);
  node->value = p;
  // Text values count their length in characters, binary ones in bytes.
  const std::size_t valueBytes = node->type == 1 ? 2u * node->valueLength : node->valueLength;
  std::size_t after = p + valueBytes;
  Align4(&after, origin);
  // Children start after the aligned value, never past the node's end.
  node->children = after < node->end ? after : node->end;
  return node->value <= node->end;
}

// The child of `parent` whose key matches, A-Z folded.
bool FindChild(const Bytes& b, const Node& parent, std::size_t origin, const std::wstring& key, Node* child) {
  std::size_t p = parent.children;
  while (p + 6 <= parent.end) {
    if (!ReadNode(b, p, parent.end, origin, child)) return false;
    if (EqualIgnoringAsciiCase(child->key, key)) return true;
    std::size_t next = child->end;
    Align4(&next, origin);
    // Stops on a node that would not advance the walk.
    if (next <= p) return false;
    p = next;
  }
  return false;
}

}  // namespace

bool PeVersionString(std::string_view image, const std::wstring& key, std::wstring* value) {
  const Bytes b(image);
  if (!b.Has(0, 64) || image[0] != 'M' || image[1] != 'Z') return false;
  // The offset of the PE signature is the 32-bit field at 0x3C of the DOS header.
  const std::size_t pe = b.U32(0x3C);
  if (!b.Has(pe, 24) || image.compare(pe, 4, std::string_view("PE\0\0", 4)) != 0) return false;
  const unsigned sectionCount = b.U16(pe + 6);
  // The 24 bytes are the 4-byte signature and the 20-byte file header, whose section count is at 6
  // and optional-header size at 20.
  const std::size_t optional = pe + 24;
  const std::size_t optionalSize = b.U16(pe + 20);
  if (!b.Has(optional, 2)) return false;
  const std::uint32_t magic = b.U16(optional);
  // The magic tells the 32-bit (0x10B) from the 64-bit (0x20B) optional header; the count of data
  // directories sits at 92 or 108 respectively.
  const std::size_t countAt = magic == 0x20B ? 108 : magic == 0x10B ? 92 : 0;
  if (countAt == 0 || !b.Has(optional + countAt, 4) || optionalSize < countAt + 4) return false;
  const std::uint32_t directories = b.U32(optional + countAt);
  // The resource directory is data directory 2, so its RVA lies 16 bytes into the 8-byte entries
  // that follow the count.
  if (directories < 3 || optionalSize < countAt + 4 + 3 * 8 || !b.Has(optional + countAt + 4 + 16, 8)) return false;
  const std::uint32_t resourceRva = b.U32(optional + countAt + 4 + 16);
  // The section table follows the optional header by its declared size, not by the size its magic
  // usually implies.
  const std::size_t sections = optional + optionalSize;

  std::size_t root = 0;
  if (resourceRva == 0 || !RvaToOffset(b, sections, sectionCount, resourceRva, &root)) return false;
  // type 16 (version) -> id 1 -> first language -> data entry
  std::uint32_t target = 0;
  // A set high bit marks a subdirectory whose offset, in the low 31 bits, counts from the resource
  // root.
  if (!FindEntry(b, root, root, 16, &target) || !(target & 0x80000000u)) return false;
  if (!FindEntry(b, root, root + (target & 0x7FFFFFFFu), 1, &target) || !(target & 0x80000000u)) return false;
  // The language level must end in a data entry, with the high bit clear.
  if (!FindEntry(b, root, root + (target & 0x7FFFFFFFu), -1, &target) || (target & 0x80000000u)) return false;
  const std::size_t entry = root + target;
  if (!b.Has(entry, 16)) return false;
  std::size_t data = 0;
  // A data entry holds the data's RVA, then its size in bytes.
  if (!RvaToOffset(b, sections, sectionCount, b.U32(entry), &data)) return false;
  const std::size_t size = b.U32(entry + 4);
  if (!b.Has(data, size)) return false;

  Node info, strings, table, text;
  // Alignment inside the version data counts from its start, so data serves as origin.
  if (!ReadNode(b, data, data + size, data, &info) || !EqualIgnoringAsciiCase(info.key, L"VS_VERSION_INFO")) {
    return false;
  }
  if (!FindChild(b, info, data, L"StringFileInfo", &strings)) return false;
  if (!FindChild(b, strings, data, L"040904b0", &table)) return false;
  if (!FindChild(b, table, data, key, &text)) return false;
  std::wstring result;
  // valueLength counts characters here; copying also stops at a zero or at the node's end.
  for (std::size_t p = text.value, n = 0; n < text.valueLength && p + 2 <= text.end; p += 2, ++n) {
    const std::uint32_t c = b.U16(p);
    if (c == 0) break;
    result.push_back(static_cast<wchar_t>(c));
  }
  *value = result;
  return true;
}
