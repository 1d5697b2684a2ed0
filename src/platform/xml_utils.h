// XML documents the way the program makes, loads and saves them, over pugixml in its
// wide-character form. Every routine accepts null pointers and then does nothing (a
// reader gives what it gives when nothing is found).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

// Load options: the library's defaults (character data sections, escapes, end-of-line
// normalisation, attribute whitespace conversion) plus the declaration and doctype nodes.
// Comments, processing instructions and whitespace-only text are not kept.
inline constexpr unsigned kXmlLoadOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype;

// Replaces the document `*document` by a new one holding only a declaration.
void XmlNewDocument(std::unique_ptr<pugi::xml_document>* document, pugi::xml_encoding encoding);

// Gives the document a declaration with this version and encoding (inserted first when
// there is none; an existing one keeps its attribute order).
void XmlSetDeclaration(pugi::xml_document* document, const std::wstring& version,
                       pugi::xml_encoding encoding);

bool XmlLoadFile(const std::wstring& path, pugi::xml_document* document);

// Saves with tab indentation and a byte-order mark, in the encoding the declaration
// names; a non-zero `encoding` first rewrites the declaration to it.
bool XmlSaveFile(const std::wstring& path, pugi::xml_document* document, pugi::xml_encoding encoding);
// Writes the document to the file, replacing it, with pugixml's format flags and
// encoding; true when every byte was written.
bool XmlWriteFile(const std::wstring& path, const pugi::xml_document& document, unsigned flags,
                  pugi::xml_encoding encoding);

pugi::xml_encoding XmlGetDeclaredEncoding(pugi::xml_document* document);
pugi::xml_encoding XmlEncodingFromName(const std::wstring& name);
std::wstring XmlEncodingName(pugi::xml_encoding encoding);

void XmlSetText(pugi::xml_node* element, const std::wstring& text);
void XmlSetInt(pugi::xml_node* element, std::int32_t value);
void XmlAppendChildText(pugi::xml_node* parent, const wchar_t* name, const std::wstring& text);
void XmlAppendChildInt(pugi::xml_node* parent, const wchar_t* name, std::int32_t value);

// Assigns the text of the first child element `name` to `output` when that text is not
// empty; otherwise `output` is left as it was.
std::wstring& XmlGetChildText(pugi::xml_node* parent, const wchar_t* name, std::wstring& output);

// The decimal integer at the start of the element's text, read as a stream extraction
// reads it; 0 when there is none or it does not fit in 32 bits.
std::int32_t XmlGetInt(pugi::xml_node* element);
std::int32_t XmlGetChildInt(pugi::xml_node* parent, const wchar_t* name);
