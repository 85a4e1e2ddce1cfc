/*
 * Turns area nodes and their values into text that compares equal whenever the content does. A
 * tree dump walks the nodes, each node becomes one line, and an element's line is built from its
 * attributes, whose values go through dumpValue. Compounds and arrays call dumpValue again for
 * their items. Attributes and compound items are sorted as finished text, so the order in which
 * they were stored does not show. No state is kept between calls.
 */
#include "support/AreaDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "AreaTree.h"
#include "common/KvElement.h"
#include "common/KvNode.h"
#include "common/KvValue.h"
#include "support/TestText.h"

namespace droengine_test {

namespace {

// Three decimals; no negative zero and one spelling of NaN, so that equal amounts always
// read alike.
std::string fixed(double v)
{
    // NaN and infinity are caught before printf, whose spelling of them differs between C
    // libraries and may carry a sign.
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Inf" : "Inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s(buf);
    // Compared as text after rounding, because a small negative amount such as -0.0004 also prints
    // as -0.000.
    if (s == "-0.000")
        s = "0.000";
    return s;
}

// Quoted, with everything that would break the line or the quoting escaped.
std::string quoted(const UnicodeString& text)
{
    std::string out = "\"";
    for (int32_t i = 0; i < text.length();) {
        // Reads whole code points: a surrogate pair advances by two units, other characters by
        // one.
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        switch (c) {
        // Inside the switch, continue moves the for loop on, so a character escaped here skips the
        // code below.
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 || U_IS_SURROGATE(c)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
            continue;
        }
        UnicodeString one(c);
        out += utf8(one);
    }
    return out + "\"";
}

std::string unitText(KvUnitType unit)
{
    const char16_t* suffix = kvUnitSuffix(unit);
    return suffix ? utf8(UnicodeString(suffix)) : std::string();
}

// The order of the tests matters: integers are written without decimals, and NaN is caught before
// the length branch, which would otherwise write NaNpt.
std::string numberText(const KvValue& v)
{
    if (v.isInteger())
        return std::to_string(v.getIntegerValue());
    if (std::isnan(v.getRealValue(KU_NONE)))
        return "NaN"; // an auto length, whatever its unit
    // Lengths are converted to points whatever their unit, so 1in and 72pt both read 72.000pt.
    if (v.isLength())
        return fixed(v.getRealValue(KU_PT)) + "pt";
    if (v.isUnknownUnit())
        return quoted(v.toString());
    return fixed(v.getRealValue(KU_NONE)) + unitText(v.getUnitType());
}

std::string compoundText(const KvValue& v)
{
    std::vector<std::pair<std::string, std::string>> items;
    if (const KvNamedValueMap* map = v.getNamedValueMap()) {
        // An item without a name is listed as a dot. Without a map the loop is skipped and the
        // result is {}.
        for (const KvNamedValueMap::Entry& e : *map)
            items.emplace_back(e.name.isNull() ? std::string(".") : utf8(e.name.toString()), dumpValue(e.value));
    }
    std::sort(items.begin(), items.end());
    std::string out = "{";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ';';
        out += items[i].first + ':' + items[i].second;
    }
    return out + '}';
}

// A prefix is used when there is one. Otherwise a namespace is spelled out in braces, so
// attributes with equal local names stay apart.
std::string attributeName(const KvAttribute& a)
{
    std::string name = utf8(a.localName.toString());
    if (!a.prefix.isNull())
        return utf8(a.prefix.toString()) + ':' + name;
    if (a.namespaceUri.isNull())
        return name;
    const std::string uri = utf8(a.namespaceUri.toString());
    if (uri == "http://www.w3.org/2000/xmlns/")
        return name; // the default namespace declaration of a tree read back
    return '{' + uri + '}' + name;
}

std::string elementName(const KvElement* e)
{
    std::string name = utf8(e->getLocalName().toString());
    if (!e->getPrefix().isNull())
        return utf8(e->getPrefix().toString()) + ':' + name;
    const KvName ns = e->getNamespaceUri();
    // The area namespace is left out because it is the usual one here; an unprefixed element of
    // another namespace shows its URI.
    if (!ns.isNull() && ns != DroEngine::AreaTree::getAreaNamespace())
        return '{' + utf8(ns.toString()) + '}' + name;
    return name;
}

std::string elementLine(KvElement* e)
{
    std::vector<std::pair<std::string, std::string>> attrs;
    const int32_t count = e->getAttributeCount(); // completes the computed traits first
    for (int32_t i = 0; i < count; ++i) {
        const KvAttribute& a = e->getAttributeAt(i);
        attrs.emplace_back(attributeName(a), dumpValue(a.value));
    }
    std::sort(attrs.begin(), attrs.end());
    std::string line = elementName(e);
    for (const auto& [name, value] : attrs)
        line += ' ' + name + '=' + value;
    return line;
}

} // namespace

std::string dumpValue(const KvValue& v)
{
    switch (v.getValueType()) {
    case KV_NULL: return "null";
    case KV_INTEGER:
    case KV_NUMBER: return numberText(v);
    case KV_NAME: return utf8(v.getNameValue().toString());
    case KV_STRING:
    case KV_UNPARSED: return quoted(v.getStringValue());
    case KV_COLOR: return utf8(v.toString());
    case KV_COMPOUND: return compoundText(v);
    case KV_ARRAY: {
        std::string out = "[";
        for (int32_t i = 0; i < v.getArraySize(); ++i)
            out += (i ? " " : "") + dumpValue(v.getArrayItem(i));
        return out + ']';
    }
    case KV_BOOLEAN: return v.isTrue() ? "true" : "false";
    case KV_OBJECT: return "<object>"; // an address is no stable text
    }
    // Reached only for a value type that none of the cases name.
    return "?";
}

std::string dumpAreaLine(KvNode* node)
{
    switch (node->getNodeType()) {
    case KV_ELEMENT_NODE: return elementLine(static_cast<KvElement*>(node));
    case KV_TEXT_NODE: return "#text " + quoted(node->getText());
    case KV_COMMENT_NODE: return "#comment " + quoted(node->getText());
    case KV_PROCESSING_INSTRUCTION_NODE: return "#pi " + quoted(node->getText());
    case KV_DOCUMENT_NODE: return "#document";
    }
    return "?";
}

std::string dumpAreaSubtree(KvNode* node, int depth)
{
    // An explicit walk: area trees can be deeper than the stack would like.
    std::string out;
    // Goes down to the first child where there is one, otherwise on to the next sibling, climbing
    // as far as needed to find it. The level follows each step, so with depth 1 the node is
    // indented two spaces and its children four.
    KvNode* n = node;
    int level = depth;
    while (n) {
        out.append(size_t(2 * level), ' ');
        out += dumpAreaLine(n);
        out += '\n';
        if (KvNode* child = n->getFirstChild()) {
            n = child;
            ++level;
            continue;
        }
        // The climb stops at the starting node, so siblings of that node are never dumped.
        while (n != node && !n->getNextSibling()) {
            n = n->getParentNode();
            --level;
        }
        if (n == node)
            break;
        n = n->getNextSibling();
    }
    return out;
}

std::string dumpAreaTree(DroEngine::AreaTree* tree)
{
    // A null tree and a tree without a document element both give an empty string.
    KvNode* root = tree ? tree->getDocumentElement() : nullptr;
    return root ? dumpAreaSubtree(root) : std::string();
}

} // namespace droengine_test
