// Reading the XML of a book (EPUB packages, FB2, DOCX, ODT) with libxml2. The network is never
// used, no DTD is loaded and entities are not expanded, so a hostile file cannot read other
// files or blow up in memory; text is taken from text and CDATA nodes only.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace bookxml {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The parsed document, or null when `bytes` are not XML (a little damage is recovered from).
// A document nested deeper than the parser follows (256 elements) gives null too, with
// `tooDeep` set: the parser stops there, and a tree without the rest would lose text unseen.
Doc Parse(const std::string& bytes, bool* tooDeep = nullptr);

// The local name of an element (without its prefix), "" for other nodes.
std::string Name(const xmlNode* node);
bool Is(const xmlNode* node, const char* localName);

// The element children of `node`, all or those with the local name `localName`.
std::vector<xmlNode*> Children(const xmlNode* node, const char* localName = nullptr);
xmlNode* Child(const xmlNode* node, const char* localName);
// The first element with that local name at or below `node`, depth first.
xmlNode* Find(xmlNode* node, const char* localName);

// The attribute `localName` in any namespace (or none), "" when absent.
std::string Attr(const xmlNode* node, const char* localName);
// The attribute `localName` in the namespace `ns` only.
std::string AttrNs(const xmlNode* node, const char* localName, const char* ns);

// The text of `node` and everything below it.
std::string Text(const xmlNode* node);

// `text` with &, <, > and " written as references, for markup and attribute values.
std::string Escape(const std::string& text);

} // namespace bookxml
