/*
 * Wraps libxml2 for the book decoders: Parse builds a tree from bytes, and the helpers walk it by
 * local name and read attributes and text. The walks keep their own stacks instead of recursing,
 * so deep nesting cannot exhaust the call stack, and every helper that takes a node accepts null
 * and gives an empty result.
 */
#include "BookXml.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>

namespace bookxml {

namespace {

void Silent(void*, const char*, ...) {}

} // namespace

Doc Parse(const std::string& bytes, bool* tooDeep)
{
    if (tooDeep)
        *tooDeep = false;
    // libxml2 takes the length as an int, so larger input is refused rather than cut short.
    if (bytes.size() > INT_MAX)
        return nullptr;
    // Parse errors are the book's; the converter reports its own one line instead.
    xmlSetGenericErrorFunc(nullptr, Silent);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    // Recovery keeps a tree for slightly broken XML; the network is never used, and errors and
    // warnings are not printed.
    Doc doc(xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), "book.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // The parser halts at its depth limit with an internal error; what follows is not in the tree.
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    // The depth limit is recognised only by an internal error whose message mentions "depth".
    const bool halted = error && error->code == XML_ERR_INTERNAL_ERROR && error->message
                        && strstr(error->message, "depth") != nullptr;
    xmlFreeParserCtxt(ctxt);
    if (halted) {
        if (tooDeep)
            *tooDeep = true;
        // Returning here frees any partial tree through Doc's deleter.
        return nullptr;
    }
    return doc;
}

std::string Name(const xmlNode* node)
{
    // libxml2 keeps the prefix apart from node->name, so this is the local name.
    return node && node->type == XML_ELEMENT_NODE ? reinterpret_cast<const char*>(node->name) : "";
}

bool Is(const xmlNode* node, const char* localName)
{
    return node && node->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

std::vector<xmlNode*> Children(const xmlNode* node, const char* localName)
{
    std::vector<xmlNode*> out;
    for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (!localName || Is(c, localName)))
            out.push_back(c);
    return out;
}

xmlNode* Child(const xmlNode* node, const char* localName)
{
    for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (Is(c, localName))
            return c;
    return nullptr;
}

xmlNode* Find(xmlNode* node, const char* localName)
{
    // An explicit stack: a hostile file may nest elements deeper than the call stack allows.
    std::vector<xmlNode*> stack{node};
    while (!stack.empty()) {
        xmlNode* n = stack.back();
        stack.pop_back();
        if (Is(n, localName))
            return n;
        std::vector<xmlNode*> children = Children(n);
        // Children are pushed in reverse so the first child is popped next, which keeps the search
        // in document order.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

std::string Attr(const xmlNode* node, const char* localName)
{
    for (xmlAttr* a = node ? node->properties : nullptr; a; a = a->next)
        if (strcmp(reinterpret_cast<const char*>(a->name), localName) == 0)
            return Text(reinterpret_cast<const xmlNode*>(a));
    return "";
}

std::string AttrNs(const xmlNode* node, const char* localName, const char* ns)
{
    for (xmlAttr* a = node ? node->properties : nullptr; a; a = a->next)
        if (strcmp(reinterpret_cast<const char*>(a->name), localName) == 0 && a->ns && a->ns->href
            && strcmp(reinterpret_cast<const char*>(a->ns->href), ns) == 0)
            return Text(reinterpret_cast<const xmlNode*>(a));
    return "";
}

std::string Text(const xmlNode* node)
{
    std::string out;
    std::vector<const xmlNode*> stack;
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        stack.insert(stack.begin(), c);
    while (!stack.empty()) {
        const xmlNode* n = stack.back();
        stack.pop_back();
        // Only text and CDATA nodes give text; comments, processing instructions and entity
        // references add nothing.
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            out += reinterpret_cast<const char*>(n->content);
        else if (n->type == XML_ELEMENT_NODE) {
            std::vector<const xmlNode*> children;
            for (const xmlNode* c = n->children; c; c = c->next)
                children.push_back(c);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    return out;
}

std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Single quotes are left as they are, so the result suits attribute values in double
        // quotes only.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace bookxml
