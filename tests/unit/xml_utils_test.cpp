// The XML helpers: integers, child texts, declarations and the encodings files get.
#include <gtest/gtest.h>

#include "platform/xml_utils.h"
#include "unit/support/temp_dir.h"

namespace {

// XmlGetInt reads like stream extraction into an int32. Leading whitespace is skipped, a sign is
// allowed, and reading stops at the first non-digit. It gives 0 when no digits follow the sign ("-
// 3") and 0 for values outside the int32 range rather than clamping: "2147483648" gives 0, while
// "-2147483648" gives the minimum.
TEST(XmlGetInt, ReadsAsAStreamExtraction) {
  const std::pair<const wchar_t*, std::int32_t> cases[] = {
      {L"42", 42},   {L" 42", 42},  {L"\t\n42", 42},  {L"-7", -7},   {L"+7", 7},
      {L"12abc", 12}, {L"abc", 0},  {L"", 0},         {L"+", 0},     {L"- 3", 0},
      {L"2147483647", 2147483647},  {L"2147483648", 0}, {L"-2147483648", -2147483647 - 1},
      {L"-2147483649", 0},          {L"99999999999999999999", 0}, {L"007", 7},
  };
  for (const auto& [text, value] : cases) {
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child(L"N");
    // The empty case appends no text node, so the element has no child at all.
    if (*text) element.append_child(pugi::node_pcdata).set_value(text);
    EXPECT_EQ(XmlGetInt(&element), value) << text;
    EXPECT_EQ(XmlGetChildInt(&doc, L"N"), value) << text;
  }
  pugi::xml_document doc;
  // A missing child and a null node both give 0.
  EXPECT_EQ(XmlGetChildInt(&doc, L"Missing"), 0);
  EXPECT_EQ(XmlGetInt(nullptr), 0);
}

// XmlGetChildText changes and returns the output only when the child exists and has text. A
// missing child, an empty element or a null parent leave the earlier value, and the first of two
// same-named children wins.
TEST(XmlGetChildText, LeavesTheOutputAloneWhenThereIsNoText) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(L"R");
  XmlAppendChildText(&root, L"Empty", L"");
  XmlAppendChildText(&root, L"Full", L"value");
  XmlAppendChildText(&root, L"Full", L"second");
  std::wstring out = L"before";
  EXPECT_EQ(XmlGetChildText(&root, L"Missing", out), L"before");
  EXPECT_EQ(XmlGetChildText(&root, L"Empty", out), L"before");
  EXPECT_EQ(XmlGetChildText(&root, L"Full", out), L"value");  // the first one counts
  EXPECT_EQ(XmlGetChildText(nullptr, L"Full", out), L"value");
}

// A new declaration goes before the root with version first. An existing declaration keeps its
// attribute order: only encoding and version are replaced, and standalone stays.
TEST(XmlSetDeclaration, PutsANewDeclarationFirstAndKeepsAnOldOnesOrder) {
  pugi::xml_document doc;
  doc.append_child(L"Root");
  XmlSetDeclaration(&doc, L"1.0", pugi::encoding_utf16);
  ASSERT_EQ(doc.first_child().type(), pugi::node_declaration);
  EXPECT_STREQ(doc.first_child().first_attribute().name(), L"version");
  EXPECT_STREQ(doc.first_child().attribute(L"encoding").value(), L"utf-16");

  pugi::xml_document loaded;
  ASSERT_TRUE(loaded.load_string(L"<?xml encoding='UTF-8' standalone='yes' version='1.1'?><R/>",
                                 kXmlLoadOptions));
  XmlSetDeclaration(&loaded, L"1.0", pugi::encoding_utf32);
  std::wstring names;
  for (auto a : loaded.first_child().attributes()) names += std::wstring(a.name()) + L"=" + a.value() + L";";
  EXPECT_EQ(names, L"encoding=utf-32;standalone=yes;version=1.0;");
}

// Only the exact lower-case names are recognised. Any other name, and a null document, fall back
// to UTF-8, and encoding_latin1 is named "utf-8".
TEST(XmlEncodings, NamesAndLookupsAreExact) {
  EXPECT_EQ(XmlEncodingFromName(L"utf-8"), pugi::encoding_utf8);
  EXPECT_EQ(XmlEncodingFromName(L"utf-16"), pugi::encoding_utf16);
  EXPECT_EQ(XmlEncodingFromName(L"utf-32"), pugi::encoding_utf32);
  EXPECT_EQ(XmlEncodingFromName(L"UTF-16"), pugi::encoding_utf8);
  EXPECT_EQ(XmlEncodingFromName(L"latin1"), pugi::encoding_utf8);
  EXPECT_EQ(XmlEncodingName(pugi::encoding_utf16), L"utf-16");
  EXPECT_EQ(XmlEncodingName(pugi::encoding_utf32), L"utf-32");
  EXPECT_EQ(XmlEncodingName(pugi::encoding_latin1), L"utf-8");
  EXPECT_EQ(XmlGetDeclaredEncoding(nullptr), pugi::encoding_utf8);
}

// With encoding_auto, the file is written in the encoding the declaration names. An explicit
// encoding is used instead and also appears in the written declaration. Empty elements are written
// as an open and close pair, and each file starts with a byte order mark.
TEST(XmlSaveFile, WritesTheEncodingTheDeclarationNames) {
  TempDir dir;
  std::unique_ptr<pugi::xml_document> doc;
  XmlNewDocument(&doc, pugi::encoding_utf16);
  pugi::xml_node root = doc->append_child(L"R");
  XmlAppendChildText(&root, L"E", L"");
  XmlAppendChildInt(&root, L"I", -12);

  ASSERT_TRUE(XmlSaveFile(dir.File(L"a.xml"), doc.get(), pugi::encoding_auto));
  EXPECT_EQ(ReadBytes(dir.path() / L"a.xml"),
            Utf16Le(L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<R>\n\t<E></E>\n\t<I>-12</I>\n</R>\n", true));

  ASSERT_TRUE(XmlSaveFile(dir.File(L"b.xml"), doc.get(), pugi::encoding_utf8));
  EXPECT_EQ(ReadBytes(dir.path() / L"b.xml"),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R>\n\t<E></E>\n\t<I>-12</I>\n</R>\n");

  // A declaration naming an encoding in capitals is not recognised: UTF-8 applies.
  doc->first_child().attribute(L"encoding").set_value(L"UTF-16");
  ASSERT_TRUE(XmlSaveFile(dir.File(L"c.xml"), doc.get(), pugi::encoding_auto));
  EXPECT_EQ(ReadBytes(dir.path() / L"c.xml").substr(0, 3), "\xEF\xBB\xBF");

  // Saving into a folder that does not exist returns false.
  EXPECT_FALSE(XmlSaveFile(dir.File(L"missing-folder/d.xml"), doc.get(), pugi::encoding_auto));
}

// An empty pair of tags and a self-closing tag both load without a child. A missing file or
// mismatched tags make XmlLoadFile return false.
TEST(XmlLoadFile, AnEmptyPairOfTagsLoadsWithoutAChild) {
  TempDir dir;
  WriteBytes(dir.path() / L"e.xml", "<R><A></A><B/></R>");
  pugi::xml_document doc;
  ASSERT_TRUE(XmlLoadFile(dir.File(L"e.xml"), &doc));
  EXPECT_FALSE(doc.child(L"R").child(L"A").first_child());
  EXPECT_FALSE(doc.child(L"R").child(L"B").first_child());
  EXPECT_FALSE(XmlLoadFile(dir.File(L"none.xml"), &doc));
  WriteBytes(dir.path() / L"bad.xml", "<R><A></R>");
  EXPECT_FALSE(XmlLoadFile(dir.File(L"bad.xml"), &doc));
}

}  // namespace
