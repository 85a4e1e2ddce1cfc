// Footnote numbers and their citations.
#include "Area.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/NumberText.h"
#include "fotree/QVRObjects.h"

namespace DroEngine {

namespace {

// False while no flow is current, so a number formatted then can still be queued as a pending
// area.
bool inStaticContent(const FContext* ctx)
{
    return ctx->pages.currentFlow && ctx->pages.currentFlow->getFOName() == KN_static_content;
}

// Whether, from node upwards, an FO named inner is met that lies inside an FO named outer.
bool liesInsideWithin(const KvNode* node, KvNameEnum inner, KvNameEnum outer)
{
    // The walk begins with node itself and ends at the first node that is no FO. For a wrapper in
    // an fo:inline in an fo:footnote, the wrapper does not match, then the inline does, because it
    // has the footnote above it.
    for (const KvNode* n = node; n && n->isFO(); n = n->getParentNode()) {
        if (n->getFOName() == inner && static_cast<const FObject*>(n)->getAncestorFO(KvName(outer)))
            return true;
    }
    return false;
}

} // namespace

KvNode* QVROFootnoteNumber::checkParent(KvNode* parent)
{
    // Answers either null or the parent it was given; no other node is substituted.
    return liesInsideWithin(parent, KN_inline, KN_footnote) ? nullptr : parent;
}

KvNode* QVROFootnoteNumberCitation::checkParent(KvNode* parent)
{
    return liesInsideWithin(parent, KN_footnote_body, KN_footnote) ? nullptr : parent;
}

const QVROFootnoteNumber* QVROFootnoteNumber::getLeadNumber() const
{
    const KvNode* footnote = getAncestorFO(KvName(KN_footnote));
    if (!footnote)
        return nullptr;
    // Depth first in document order, up to this one; the tree is finite and acyclic.
    const KvNode* n = footnote->getFirstChild();
    // Meeting this number ends the walk before the cast is tried, so a number never leads itself.
    // With number A in the inline and B in the body after it, B gets A, and A gets null.
    while (n && n != this) {
        if (auto* number = kvCast<QVROFootnoteNumber>(n))
            return number;
        if (const KvNode* child = n->getFirstChild()) {
            n = child;
            continue;
        }
        // A node without children or a next sibling sends the walk up to the nearest ancestor that
        // has one. Stopping at the footnote keeps the walk from running on into the content after
        // it.
        while (n && n != footnote && !n->getNextSibling())
            n = n->getParentNode();
        n = (n && n != footnote) ? n->getNextSibling() : nullptr;
    }
    return nullptr;
}

void QVROFootnoteNumber::startFormatting()
{
    FContext* ctx = getFContext();
    Area* area = beginNumberArea(this, 0);
    if (!area)
        return;
    int32_t number = 0;
    const UnicodeString text =
        transformedText(this, area->getFormattedPageNumber(nullptr, &number, Area::PageNumberType::kFootnote, 0));
    // A reformatting or relayout pass shows the number it computes but leaves the stored one as
    // the earlier layout set it.
    if (!ctx->isReformatting() && !ctx->pages.relayoutFlag)
        setFootnoteNumber(number);
    const NumberTextResult made = appendNumberText(this, UnicodeString(), text, area, false);
    endNumberArea(ctx, area);
    // The return comes after endNumberArea, so the area begun above is closed on this path too;
    // only the queuing is left out.
    if (ctx->isReformatting() || inStaticContent(ctx) || !made.lastTextArea)
        return;
    if (made.textAreaCount > 1)
        made.lastTextArea->setText(text);
    ctx->addPendingArea(made.lastTextArea);
}

void QVROFootnoteNumberCitation::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx || !ctx->getCurrentArea())
        return;
    UnicodeString id = getRequiredValue(FPName(KN_ref_id)).getNameValue().toString();
    if (id.isEmpty())
        return;
    const UnicodeString& suffix = ctx->tables.duplicatedIdSuffix;
    // With the suffix "-2", the id "fn1" becomes "fn1-2", while an id that already ends in "-2" is
    // kept, so the suffix is not added twice.
    const bool suffixed = !suffix.isEmpty() && !id.endsWith(suffix);
    if (suffixed)
        id += suffix;
    const KvName name(id);
    const Area* number = ctx->findAreaById(name);
    // An id that belongs to some other kind of FO is an error, and the citation then makes no
    // area. An id not found at all passes on to the placeholder.
    if (number && !kvCast<QVROFootnoteNumber>(number->getGeneratedBy())) {
        reportError(DRERR_INVALID_REF_ID, getNodeName(), id);
        return;
    }
    Area* area = beginNumberArea(this, 0);
    if (!area)
        return;
    // The suffix was added to a local copy only, so the id really looked up is recorded on the
    // area, and below on its last text area.
    if (suffixed)
        area->setTrait(FPName(KN_ref_id), KvValue(name));
    // A number not laid out yet: a placeholder that waits for it, reported if it never comes.
    const UnicodeString text = number ? textInside(number) : UnicodeString();
    // The space also stands in for a number area whose text is still empty, so that there is
    // something to make a text area from and to queue.
    ctx->makeTextAreas(text.isEmpty() ? UnicodeString(u' ') : text, this);
    TextArea* last = kvCast<TextArea>(area->getLastChildArea());
    if (suffixed && last)
        last->setTrait(FPName(KN_ref_id), KvValue(name));
    endNumberArea(ctx, area);
    if (!ctx->isReformatting() && !inStaticContent(ctx) && last)
        ctx->addPendingArea(last);
}

} // namespace DroEngine
