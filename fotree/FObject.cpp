/*
 * Builds, copies and checks the elements of the FO tree and passes their errors to the formatter.
 * A child offered to appendChildEx must first satisfy the parent's content model and then its own
 * checkParentWithReason; a refused FO is reported through reportError, which takes its line and
 * column from the FO itself. Serial numbers, the factory for copies and the root come from the
 * owning FOTree, so under any other document an FO is numbered -1 and is copied by
 * KvElement::cloneNode. The guard at the end turns the context's re-format flag off for a scope.
 */
#include "fotree/FObject.h"

#include <cstdio>

#include "Formatter.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"
#include "fotree/TextFO.h"
#include "properties/FPAssigner.h"
#include "properties/FPName.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

// The longest excerpt of refused text that a message quotes.
constexpr int32_t kTextExcerptLength = 32;

// Narrows a half-open range from both ends; the second loop stops at start, so text of nothing but
// white space gives an empty string.
UnicodeString trimXmlWhiteSpace(const UnicodeString& text)
{
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && KvChar::isWhiteSpace(text.charAt(start)))
        ++start;
    while (end > start && KvChar::isWhiteSpace(text.charAt(end - 1)))
        --end;
    return UnicodeString(text, start, end - start);
}

UnicodeString textExcerpt(const UnicodeString& text)
{
    UnicodeString t = trimXmlWhiteSpace(text);
    if (t.length() <= kTextExcerptLength)
        return t;
    // Never cut a surrogate pair in two: the message must stay valid text.
    int32_t cut = kTextExcerptLength;
    // Lengths count UTF-16 units. Text of 40 units is cut to 32 plus three dots; if unit 32 is a
    // lead surrogate, its partner would be lost, so only 31 units stay.
    if (U16_IS_LEAD(t.charAt(cut - 1)))
        --cut;
    t.truncate(cut);
    return t.append(u"...");
}

// The isFO test comes first, so a node that is no FO is passed over whatever it contains, even
// text that is not blank. Among FOs only blank text and change bars are passed over.
bool isInsignificantSibling(const KvNode* node)
{
    if (!node->isFO())
        return true;
    if (node->isTextNode()) {
        if (const TextFO* text = kvCast<TextFO>(node))
            return KvChar::isEmptyOrWhitespace(text->text());
        return KvChar::isEmptyOrWhitespace(node->getText());
    }
    const FObject* fo = kvCast<FObject>(node);
    return fo && fo->isChangeBar();
}

} // namespace

KvName getFONamespaceUri()
{
    static const KvName name("http://www.w3.org/1999/XSL/Format");
    return name;
}

KvName getExtensionNamespaceUri()
{
    static const KvName name(kExtensionNamespaceUri);
    return name;
}

KvNameEnum getPropertyGroupName(FOPropertyGroup group)
{
    // Indexed by the enum value without a range check, so the entries must stay in the order of
    // FOPropertyGroup, and a new group needs its name at the matching place.
    static const KvName names[] = {
        KvName("Common Accessibility Properties"),
        KvName("Common Absolute Position Properties"),
        KvName("Common Aural Properties"),
        KvName("Common Border, Padding, and Background Properties"),
        KvName("Common Font Properties"),
        KvName("Common Hyphenation Properties"),
        KvName("Common Margin Properties-Block"),
        KvName("Common Margin Properties-Inline"),
        KvName("Common Relative Position Properties"),
    };
    return names[static_cast<size_t>(group)];
}

FObject::FObject(KvDocument* owner)
    : KvElement(owner)
{
    setFOId();
}

// The two shared constants are recognised by their address, not their value: owned() compares
// pointers, so each must stay one object for the whole run.
const KvValue& FObject::ChangeBars::none() noexcept
{
    static const KvValue value(KN_none);
    return value;
}

const KvValue& FObject::ChangeBars::nothing() noexcept
{
    static const KvValue value{};
    return value;
}

void FObject::ChangeBars::set(const KvValue& value)
{
    const KvValue* shared = nullptr;
    // Shared only when the same to the bit, the unit included.
    if (value.getUnitType() == none().getUnitType()) {
        if (value.isNull())
            shared = &nothing();
        else if (value.isName() && value.getNameValue() == KvName(KN_none))
            shared = &none();
    }
    // The value is not read again after the delete, which matters when a caller passes the very
    // value this object holds.
    if (shared) {
        if (owned())
            delete m_value;
        m_value = shared;
    } else if (owned()) {
        *const_cast<KvValue*>(m_value) = value;
    } else {
        // A shared constant is never written to; the pointer moves to a new block instead. Only a
        // block made here is overwritten in place, which is why the const_cast above is allowed.
        m_value = new KvValue(value);
    }
}

FObject::~FObject()
{
    // A keep is normally given back when formatting ends; this frees one still held when the FO is
    // destroyed, and does nothing for null.
    delete m_kept;
}

KvName FObject::getNamespaceUri() const
{
    return getFONamespaceUri();
}

KvName FObject::getPrefix() const
{
    return KvName(KN_fo);
}

// Every call takes a fresh number from the tree, so calling it again renumbers the FO and leaves a
// gap in the sequence.
void FObject::setFOId()
{
    FOTree* tree = kvCast<FOTree>(getOwnerDocument());
    m_foId = tree ? static_cast<int32_t>(tree->takeNextFOId()) : -1;
}

void FObject::setDirectionCode(uint32_t code) noexcept
{
    // Clears the old two bits before setting the new ones, since OR alone would mix both codes.
    // Only the low two bits of the code count: 2 is stored as 0x800, and 5 is stored as 1.
    uint32_t flags = getNodeFlags() & ~FOFlag::directionCodeMask;
    setNodeFlags(flags | ((code & 3u) << FOFlag::directionCodeShift));
}

// cloneNode calls this after copyNodeState, so that the flag cleared at the end stays cleared in
// the copy.
void FObject::copyFOStateTo(FObject& copy) const noexcept
{
    copy.m_autospaceFlags = m_autospaceFlags;
    copy.m_punctuationTrimFlags = m_punctuationTrimFlags;
    copy.m_kerningFlags = m_kerningFlags;
    copy.m_ligatureFlags = m_ligatureFlags;
    copy.m_hangingPunctuationFlags = m_hangingPunctuationFlags;
    copy.m_justifyTrimFlags = m_justifyTrimFlags;
    // A copy may be put anywhere: its descendants climb past it.
    copy.setNodeFlag(FOFlag::entryOutsideMasters, false);
}

KvPtr<KvNode> FObject::cloneNode(bool deep) const
{
    // Made without the factory's document checks: a copy is never the first element.
    FOTree* tree = kvCast<FOTree>(getOwnerDocument());
    KvPtr<FObject> copy = tree ? tree->createFO(getNamespaceUri(), getFOName()) : KvPtr<FObject>();
    // Without an FOTree, or for a name the tree has no class for, the element's own copy has to
    // do.
    if (!copy)
        return KvElement::cloneNode(deep);
    copy->copyAttributesFrom(*this);
    copy->copyNodeState(*this);
    copyFOStateTo(*copy);
    if (deep)
        copy->cloneChildrenFrom(*this);
    return copy;
}

void FObject::finishAttributes()
{
    DRSettings* settings = getSettings();
    if (settings && settings->getVerboseXmlOutput() && !m_specifiedValues.isEmpty()) {
        // The lock is held for the whole loop, so the map cannot change under the iteration by a
        // writer that takes the same lock.
        KvMutex hold(m_specifiedLock);
        const KvName traitNamespace(kTraitNamespaceUri);
        for (const KvNamedValueMap::Entry& entry : m_specifiedValues)
            setAttributeNS(traitNamespace, KvName(KN_trait), entry.name, entry.value);
    }
    const KvName extension = getExtensionNamespaceUri();
    KvName prefix = lookupPrefix(extension);
    // The document may not have declared the extension namespace; the attributes still need a
    // prefix.
    if (prefix.isNull())
        prefix = KvName(KN_qvr);
    // The bit that marks this very call is left out: it says nothing about the FO. So are the
    // walk's own bits for kept reads.
    char hex[16];
    // The flag word has 32 bits, so at most eight digits and the terminator are written. An FO
    // with formatted, propertiesResolved and enteredBelow set gives "300", as the last is masked
    // out.
    std::snprintf(hex, sizeof hex, "%X",
                  getNodeFlags() & ~(KvNode::kFlagFinishingAttributes | FOFlag::enteredBelow | FOFlag::resolvingOnEntry));
    setAttributeNS(extension, prefix, KvName(KN_fo_flags), KvValue(UnicodeString(hex)));
    if (m_foId != -1)
        setAttributeNS(extension, prefix, KvName(KN_fo_id), KvValue(m_foId));
}

bool FObject::isApplicableProperty(const FPName& property) const
{
    if (getApplicablePropertyGroups().contains(property.getGroup()))
        return true;
    return getApplicableProperties().contains(property.getName());
}

void FObject::resolveProperties(int32_t)
{
    FPAssigner(this).evaluateObjectProperties();
}

void FObject::expandShorthands()
{
    // An FO already marked as expanded is left alone, so a repeated call costs only the flag test.
    if (getNodeFlags() & FOFlag::shorthandsExpanded)
        return;
    FPAssigner(this).expandShorthandProperties();
}

// ---- Tree building --------------------------------------------------------------------

bool FObject::isMarkerNode(const KvNode* node)
{
    const FObject* fo = kvCast<FObject>(node);
    return fo && fo->isMarker();
}

// The previous sibling matters only for a marker: marker, marker, block is accepted, but a marker
// after a block is refused. Other content is judged by its kind alone.
bool FObject::isBlockContentAfterMarkers(const KvNode* child, const KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    if (fo->isMarker())
        return isNoneOrMarker(previous);
    return fo->isBlock() || fo->isNeutral();
}

bool FObject::canAppendChild(KvNode* child)
{
    const FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    // Change bars are accepted before isValidChild is asked, so no content model has to list them.
    if (fo->isChangeBar())
        return true;
    KvNode* previous = getLastChild();
    // With a block, blank text and a change bar already present, the new child is judged as
    // following the block. When nothing significant is left, previous is null and the child counts
    // as the first.
    while (previous && isInsignificantSibling(previous))
        previous = previous->getPreviousSibling();
    return isValidChild(child, previous);
}

// The default refuses every child, so a class that takes children must override this or
// canAppendChild.
bool FObject::isValidChild(KvNode*, KvNode*)
{
    return false;
}

KvNode* FObject::checkParent(KvNode*)
{
    return nullptr;
}

KvNode* FObject::checkParentWithReason(KvNode* parent, UnicodeString& reason)
{
    // Emptied first, so that a caller reusing the string does not report the reason of an earlier
    // check.
    reason.remove();
    return checkParent(parent);
}

KvNode* FObject::appendChildEx(KvNode* child)
{
    if (!child)
        return nullptr;
    // Keeps the child alive through the checks and the error report, even when the caller holds no
    // reference of its own.
    KvPtr<KvNode> hold(child);
    FObject* childFO = kvCast<FObject>(child);
    UnicodeString reason;
    KvNode* offender = nullptr;
    // An offender found here leads to the refusal below just as a failed content model does, but
    // gets a message of its own that names the ancestor.
    if (canAppendChild(child)) {
        if (childFO)
            offender = childFO->checkParentWithReason(this, reason);
        if (!offender)
            return appendChild(child);
    }
    // Refused. Non-elements and elements of foreign namespaces go without a word.
    if (!child->isElement())
        return nullptr;
    // An element with no namespace is not passed over: it is probably a forgotten prefix, and is
    // reported.
    if (!childFO && !child->getNamespaceUri().isNull())
        return nullptr;
    // An FO reports at its own start tag; a plain element cannot use the FO's reporting, so the
    // parent speaks for it.
    FObject* reporter = childFO ? childFO : this;
    if (offender) {
        reporter->reportError(DRERR_UNEXPECTED_FO_DESCENDANT, child->getNodeName(), offender->getNodeName(), reason);
        return nullptr;
    }
    const KvNode* last = getLastChild();
    reporter->reportError(childFO ? DRERR_UNEXPECTED_FO_ELEMENT : DRERR_UNEXPECTED_ELEMENT, child->getNodeName(),
                          last ? last->getNodeName() : UnicodeString(), getNodeName());
    return nullptr;
}

KvNode* FObject::appendChildText(const UnicodeString& text)
{
    if (text.isEmpty())
        return nullptr;
    if (canHaveText()) {
        if (!ignoresWhitespaceText() || !KvChar::isEmptyOrWhitespace(text))
            KvElement::appendChildText(text);
        return nullptr;
    }
    // White space between the children of an FO without text is ordinary indentation and no error.
    if (KvChar::isEmptyOrWhitespace(text))
        return nullptr;
    // Reported at the text itself, not at the parent's start tag.
    const int32_t line = getSourceLineNumber();
    const int32_t column = getSourceColumnNumber();
    KvXmlParser* parser = getParser();
    // reportError reads the position from the FO, so it is moved to the parser's for the report.
    // When the parser is not delivering, the FO's own position is used.
    if (parser && parser->isDelivering())
        setSourcePosition(parser->getLineNumber(), parser->getColumnNumber());
    // Puts the start tag's position back on every way out of the function, an exception included;
    // later errors of this FO depend on it.
    struct RestorePosition {
        FObject* fo;
        int32_t line, column;
        ~RestorePosition() { fo->setSourcePosition(line, column); }
    } restore{this, line, column};
    const KvNode* last = getLastChild();
    reportError(DRERR_UNEXPECTED_TEXT, textExcerpt(text), last ? last->getNodeName() : UnicodeString(), getNodeName());
    return nullptr;
}

// ---- Errors ---------------------------------------------------------------------------

void FObject::reportError(DREngineErrorCode code, const UnicodeString& a, const UnicodeString& b,
                          const UnicodeString& c)
{
    Formatter* formatter = getFormatter();
    if (!formatter)
        return;
    UnicodeString source(u"DroEngine::");
    source.append(getTypeName());
    KvError error(code, Formatter::generateErrorMessage(code, a, b, c), source, getSourceLineNumber(),
                  getSourceColumnNumber());
    formatter->issueError(error, false);
}

// The error is taken by value, so setting the source leaves the caller's object unchanged.
void FObject::issueErrorWithSource(KvError error)
{
    if (error.getCode() == 0)
        return;
    Formatter* formatter = getFormatter();
    if (!formatter)
        return;
    error.setSource(getNodeName());
    formatter->issueError(error, false);
}

// ---- Navigation -----------------------------------------------------------------------

FObject* FObject::getParentFO() const
{
    KvNode* parent = getParentNode();
    return parent && parent->isFO() ? static_cast<FObject*>(parent) : nullptr;
}

// Looks at the adjacent node only: a sibling that is no FO gives null, even if an FO stands beyond
// it. The same holds for getNextSiblingFO.
FObject* FObject::getPreviousSiblingFO() const
{
    KvNode* sibling = getPreviousSibling();
    return sibling && sibling->isFO() ? static_cast<FObject*>(sibling) : nullptr;
}

FObject* FObject::getNextSiblingFO() const
{
    KvNode* sibling = getNextSibling();
    return sibling && sibling->isFO() ? static_cast<FObject*>(sibling) : nullptr;
}

FObject* FObject::getAncestorFO(KvName name) const
{
    return getAncestorFO(name, name);
}

// Starts at the parent, never at this FO, and ends at the first ancestor that is no FO, so an FO
// inside a foreign element does not see the FOs around that element.
FObject* FObject::getAncestorFO(KvName name1, KvName name2) const
{
    for (KvNode* node = getParentNode(); node; node = node->getParentNode()) {
        FObject* fo = kvCast<FObject>(node);
        if (!fo)
            return nullptr;
        const KvName name = fo->getFOName();
        if (name == name1 || name == name2)
            return fo;
    }
    return nullptr;
}

FObject* FObject::getAncestorOrSelfFO(KvName name1, KvName name2)
{
    const KvName name = getFOName();
    if (name == name1 || name == name2)
        return this;
    return getAncestorFO(name1, name2);
}

FOTree* FObject::getFOTree() const
{
    return kvCast<FOTree>(getOwnerDocument());
}

FObject* FObject::getFORoot() const
{
    FOTree* tree = getFOTree();
    return tree ? tree->getRootFO() : nullptr;
}

FObject* FObject::getFOLayoutMasterSet() const
{
    FObject* root = getFORoot();
    return root ? kvCast<FObject>(root->getChildNodeByName(KvName(KN_layout_master_set))) : nullptr;
}

// ---- ReformatFlagGuard ----------------------------------------------------------------

ReformatFlagGuard::ReformatFlagGuard(const FObject* fo) : m_context(fo ? fo->getFContext() : nullptr)
{
    // Without an FO or a context the guard does nothing, here and on destruction.
    if (!m_context)
        return;
    // The old state is saved rather than assumed, so nested guards work: the inner one puts back
    // false, and the outer one the original value.
    m_saved = m_context->isReformatting();
    m_context->setReformatting(false);
}

ReformatFlagGuard::~ReformatFlagGuard()
{
    if (m_context)
        m_context->setReformatting(m_saved);
}

} // namespace DroEngine
