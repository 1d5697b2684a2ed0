// Index files of the update source and the update chains they describe.
#pragma once

#include <string>

#include <pugixml.hpp>

#include "platform/component_type.h"
#include "platform/version_info.h"

// The index file of a type: its table text and ".xml", A-Z lower-cased.
std::wstring IndexFileName(ComponentType type);

// The text an index's `from` and `to` compare with: major.minor (two digits at least),
// a space, the pre-release label and a space when there is one, then the date.
std::wstring VersionKey(CVersionInfo& record);

// The next following sibling element named exactly "version", or no node.
pugi::xml_node NextVersionEntry(pugi::xml_node node);
