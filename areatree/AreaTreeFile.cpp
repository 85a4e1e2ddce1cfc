// The area-tree file: how traits are written as attributes and how a saved file's attributes
// become traits again.
#include "AreaRoot.h"
#include "AreaTree.h"
#include "common/KvError.h"
#include "common/KvNameEnum.h"
#include "fotree/FOMarkers.h"
#include "common/KvParser.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

// Bookmark items are written with ';', '{', '}' and '\' escaped, nested entries (child,
// next) as braced lists. Items of a loaded tree are already in that form.

UnicodeString bookmarkItemText(const KvValue& value, bool escape)
{
    if (!value.isCompound())
        return escape ? Area::escapeItemText(value.getStringValue()) : value.getStringValue();
    UnicodeString out(u'{');
    bool first = true;
    for (const auto& e : *value.getNamedValueMap()) {
        if (!first)
            out.append(u';');
        first = false;
        out.append(e.name.isNull() ? UnicodeString(u".") : e.name.toString());
        out.append(u':').append(bookmarkItemText(e.value, escape));
    }
    return out.append(u'}');
}

// The value of a trait's text, by what the property takes.
KvValue parseTraitText(const Area& area, FPName property, const UnicodeString& text)
{
    const bool list = property.takesListSyntax() || property.takesCommaSyntax();
    if (list && property.getName() != KN_src)
        return KvParser::parse(text, KvParser::MODE_NUMERIC);
    if (property.takesColor())
        return area.parseColor(text);
    if (property.takesStringNameEtc())
        return KvValue(text);
    return KvParser::parse(text, KvParser::MODE_NUMERIC);
}

bool takesComponents(FPName property)
{
    return property.takesLengthRange() || property.takesLengthConditional() || property.takesLengthBpIpDirection() ||
           property.takesSpace() || property.takesKeep();
}

// "{key:value;...}" with "." for the plain item; any other text is one expression.
KvValue parseProfileText(const UnicodeString& text)
{
    const int32_t length = text.length();
    if (length < 2 || text.charAt(0) != u'{' || text.charAt(length - 1) != u'}')
        return KvParser::parse(text, KvParser::MODE_NUMERIC);
    KvValue compound = KvValue::makeCompound();
    const UnicodeString body(text, 1, length - 2);
    for (int32_t pos = 0; pos <= body.length();) {
        int32_t end = body.indexOf(u';', pos);
        if (end < 0)
            end = body.length();
        const UnicodeString entry(body, pos, end - pos);
        pos = end + 1;
        const int32_t colon = entry.indexOf(u':');
        if (colon < 0)
            continue;
        UnicodeString key(entry, 0, colon);
        key.trim();
        UnicodeString value(entry, colon + 1);
        value.trim();
        if (key.isEmpty())
            continue;
        compound.setNamedItem(key == UnicodeString(u".") ? KvName() : KvName(key), KvParser::parse(value, KvParser::MODE_NUMERIC));
    }
    return compound;
}

} // namespace

void Area::saveAttributes(KvXmlSerializer* serializer)
{
    const int32_t count = getAttributeCount();
    const bool escape = !isLoaded();
    for (int32_t i = 0; i < count; ++i) {
        const KvAttribute& a = getAttributeAt(i);
        // The markers retrieved into the area are kept alive by it, not written.
        if (a.namespaceUri.isNull() && a.localName == FORetrieveMarker::markerKeeperName())
            continue;
        if (!a.value.isCompound()) {
            serializer->attribute(a.prefix, a.namespaceUri, a.localName, a.value.getStringValue());
            continue;
        }
        const bool plainNamespace = a.namespaceUri.isNull();
        const bool bookmarks = plainNamespace && a.localName == KN_bookmark_tree;
        const bool profiles = plainNamespace && a.localName == KN_color_profile;
        for (const auto& e : *a.value.getNamedValueMap()) {
            const KvName name = e.name.isNull() ? a.localName : FPName::makeCompoundName(a.localName, e.name);
            UnicodeString text;
            if (bookmarks)
                text = bookmarkItemText(e.value, escape);
            else if (profiles)
                text = e.value.toString(true);
            else
                text = e.value.getStringValue();
            serializer->attribute(a.prefix, a.namespaceUri, name, text);
        }
    }
}

void Area::setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text)
{
    const KvName main = FPName::getMainPartFromCompoundName(localName);
    const KvName component = FPName::getSubPartFromCompoundName(localName);
    // The document-wide compounds take their items whatever the property table says of them.
    if (namespaceUri.isNull() && !component.isNull()) {
        if (main == KN_bookmark_tree) {
            const FPName trait(KN_bookmark_tree);
            const KvValue* current = findTraitAttribute(trait);
            KvValue tree = current && current->isCompound() ? *current : KvValue::makeCompound();
            tree.setNamedItem(component, KvValue(text));
            setTraitAttribute(trait, tree);
            return;
        }
        if (main == KN_document_info) {
            setDocumentInfo(component, KvValue(text));
            return;
        }
    }
    FPName property(namespaceUri, main);
    // The traits that are no properties (positions, flags, page numbers) are written without
    // a namespace, as the XSL properties are.
    if (property.isUndefined() && namespaceUri.isNull()) {
        if (const FPName trait{main}; trait.isNonPropertyBasedTrait())
            property = trait;
    }
    if (property.isUndefined() || property.isShorthand()) {
        KvElement::setAttributeEx(namespaceUri, prefix, localName, text);
        return;
    }
    const KvValue value = parseTraitText(*this, property, text);
    const KvValue* current = findTraitAttribute(property);
    if (component.isNull()) {
        if (current && current->isCompound() && takesComponents(property)) {
            KvValue compound = *current;
            compound.setNamedItem(KvName(), value);
            setTrait(property, compound);
        } else {
            setTrait(property, value);
        }
        return;
    }
    KvValue compound = current ? *current : KvValue();
    compound.setNamedItem(component, value);
    setTrait(property, compound);
}

void AreaRoot::setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text)
{
    const KvName component = FPName::getSubPartFromCompoundName(localName);
    if (namespaceUri.isNull() && !component.isNull() && FPName::getMainPartFromCompoundName(localName) == KN_color_profile) {
        UnicodeString name = component.toString();
        name.findAndReplace(UnicodeString(u'_'), UnicodeString(u'#'));
        addColorProfile(KvName(name), parseProfileText(text));
        return;
    }
    Area::setAttributeEx(namespaceUri, prefix, localName, text);
}

namespace {

// Reads what incremental loading left and reports the first error of the parser. The
// comments before the area root are the generator's: saving writes its own.
void readToEnd(AreaTree& tree)
{
    tree.loadAll();
    if (KvXmlParser* parser = tree.getParser(); parser && parser->hasError())
        throw parser->getError();
    KvNode* node = tree.getFirstChild();
    while (node && node->getNodeType() == KV_COMMENT_NODE) {
        KvNode* next = node->getNextSibling();
        tree.removeChild(node);
        node = next;
    }
}

} // namespace

void AreaTree::load(std::istream& in, const UnicodeString&)
{
    KvDocument::load(in, nullptr, UnicodeString());
    readToEnd(*this);
}

void AreaTree::load(const UnicodeString& path)
{
    KvDocument::load(path);
    readToEnd(*this);
}

} // namespace DroEngine
