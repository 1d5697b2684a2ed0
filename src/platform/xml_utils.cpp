/*
 * Builds, reads and writes pugixml documents in wide-character form. New and saved documents get a
 * declaration placed first, and its encoding attribute decides the encoding XmlSaveFile writes in.
 * XmlEncodingName and XmlEncodingFromName map only UTF-8, UTF-16 and UTF-32. Files are read by
 * pugixml itself but written through FileWriter, by way of a small pugi::xml_writer adapter. The
 * text and integer helpers treat an element's first child as its text, and the readers fall back
 * to 0 or to the caller's value when a node or its text is missing.
 */
#include "platform/xml_utils.h"

#include "os/os.h"
#include "util/file_writer.h"

namespace {

// Scans only the document's top-level children and gives the null node when there is no
// declaration, which callers test by its bool conversion.
pugi::xml_node FindDeclaration(pugi::xml_document* document) {
  for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_declaration) return node;
  }
  return pugi::xml_node();
}

// Matches the six white-space characters of the C locale, so leading blanks are skipped the way a
// stream extraction skips them.
bool IsSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

}  // namespace

void XmlNewDocument(std::unique_ptr<pugi::xml_document>* document, pugi::xml_encoding encoding) {
  if (document == nullptr) return;
  document->reset();
  *document = std::make_unique<pugi::xml_document>();
  XmlSetDeclaration(document->get(), L"1.0", encoding);
}

void XmlSetDeclaration(pugi::xml_document* document, const std::wstring& version,
                       pugi::xml_encoding encoding) {
  if (document == nullptr) return;
  pugi::xml_node declaration = FindDeclaration(document);
  // Prepending keeps the declaration as the document's first node, where XML requires it.
  if (!declaration) declaration = document->prepend_child(pugi::node_declaration);
  pugi::xml_attribute versionAttribute = declaration.attribute(L"version");
  if (!versionAttribute) versionAttribute = declaration.append_attribute(L"version");
  versionAttribute.set_value(version.c_str());
  pugi::xml_attribute encodingAttribute = declaration.attribute(L"encoding");
  if (!encodingAttribute) encodingAttribute = declaration.append_attribute(L"encoding");
  encodingAttribute.set_value(XmlEncodingName(encoding).c_str());
}

bool XmlLoadFile(const std::wstring& path, pugi::xml_document* document) {
  if (document == nullptr) return false;
  const pugi::xml_parse_result result =
      document->load_file(os::NativePath(path).c_str(), kXmlLoadOptions, pugi::encoding_auto);
  return result.status == pugi::status_ok;
}

bool XmlSaveFile(const std::wstring& path, pugi::xml_document* document, pugi::xml_encoding encoding) {
  if (document == nullptr) return false;
  // With encoding_auto the declaration stays as loaded, and the encoding is then read back from
  // it, so a document with no declaration is saved as UTF-8.
  if (encoding != pugi::encoding_auto) XmlSetDeclaration(document, L"1.0", encoding);
  return XmlWriteFile(path, *document, pugi::format_indent | pugi::format_write_bom, XmlGetDeclaredEncoding(document));
}

bool XmlWriteFile(const std::wstring& path, const pugi::xml_document& document, unsigned flags,
                  pugi::xml_encoding encoding) {
  // Written through the program's file writer: a link of this name is replaced, never
  // followed, and a short write is noticed.
  class Output : public pugi::xml_writer {
   public:
    explicit Output(FileWriter* file) : file_(file) {}
    void write(const void* data, std::size_t size) override {
      // A count that differs from the requested size marks the output incomplete; later writes
      // still go on, but the false result stays.
      if (file_->Write(data, static_cast<std::uint32_t>(size)) != size) complete = false;
    }
    bool complete = true;

   private:
    FileWriter* file_;
  };
  FileWriter file(path.c_str());
  // Create gives zero on success, so any non-zero result means no file was made.
  if (path.empty() || file.Create()) return false;
  Output output(&file);
  document.save(output, L"\t", flags, encoding);
  file.Close();
  return output.complete;
}

pugi::xml_encoding XmlGetDeclaredEncoding(pugi::xml_document* document) {
  if (document == nullptr) return pugi::encoding_utf8;
  pugi::xml_node declaration = FindDeclaration(document);
  if (!declaration) return pugi::encoding_utf8;
  pugi::xml_attribute encoding = declaration.attribute(L"encoding");
  if (!encoding) return pugi::encoding_utf8;
  return XmlEncodingFromName(encoding.value());
}

pugi::xml_encoding XmlEncodingFromName(const std::wstring& name) {
  if (name == L"utf-16") return pugi::encoding_utf16;
  if (name == L"utf-32") return pugi::encoding_utf32;
  return pugi::encoding_utf8;
}

std::wstring XmlEncodingName(pugi::xml_encoding encoding) {
  if (encoding == pugi::encoding_utf16) return L"utf-16";
  if (encoding == pugi::encoding_utf32) return L"utf-32";
  return L"utf-8";
}

void XmlSetText(pugi::xml_node* element, const std::wstring& text) {
  if (element == nullptr || !*element) return;
  pugi::xml_node first = element->first_child();
  // An empty element gets a new text child; otherwise the first child's value is replaced in place
  // and any later children stay.
  if (!first) {
    element->append_child(pugi::node_pcdata).set_value(text.c_str());
  } else {
    first.set_value(text.c_str());  // refused by the library unless it is a text node
  }
}

void XmlSetInt(pugi::xml_node* element, std::int32_t value) {
  XmlSetText(element, std::to_wstring(value));
}

void XmlAppendChildText(pugi::xml_node* parent, const wchar_t* name, const std::wstring& text) {
  if (parent == nullptr) return;
  pugi::xml_node child = parent->append_child(name);
  if (child) XmlSetText(&child, text);
}

void XmlAppendChildInt(pugi::xml_node* parent, const wchar_t* name, std::int32_t value) {
  if (parent == nullptr) return;
  pugi::xml_node child = parent->append_child(name);
  if (child) XmlSetInt(&child, value);
}

std::wstring& XmlGetChildText(pugi::xml_node* parent, const wchar_t* name, std::wstring& output) {
  if (parent == nullptr) return output;
  pugi::xml_node child = parent->child(name);
  if (child) {
    const wchar_t* text = child.child_value();
    // An empty child element counts as missing, so output keeps its value; returning it by
    // reference lets the call be used inline.
    if (text != nullptr && *text != L'\0') output = text;
  }
  return output;
}

std::int32_t XmlGetInt(pugi::xml_node* element) {
  if (element == nullptr) return 0;
  const wchar_t* text = element->child_value();
  if (text == nullptr) return 0;
  while (IsSpace(*text)) ++text;
  bool negative = false;
  // At most one sign is taken, so "+-5" fails the digit test below and gives 0.
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  if (*text < L'0' || *text > L'9') return 0;
  std::int64_t value = 0;
  // Reading stops at the first non-digit, so "12abc" gives 12.
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    value = value * 10 + (*text - L'0');
    // The limit is one past INT32_MAX so that "-2147483648" can be read. "2147483648" passes here
    // but is refused once the sign is applied, and longer numbers stop early.
    if (value > 2147483648LL) return 0;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return 0;
  return static_cast<std::int32_t>(value);
}

std::int32_t XmlGetChildInt(pugi::xml_node* parent, const wchar_t* name) {
  if (parent == nullptr) return 0;
  pugi::xml_node child = parent->child(name);
  if (!child) return 0;
  return XmlGetInt(&child);
}
