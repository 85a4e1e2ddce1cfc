/*
 * Resolves bidirectional text in the FO tree and records the result as structure: where the level
 * changes inside a text, the tree is cut and the tail moves into generated bidi-overrides or back
 * out of them. Entering and leaving a written override pushes and restores state in a
 * DRBidiManager, whose last level is where resolveBidi starts, so these calls must nest in
 * document order. splitFOTree makes the cut and moveToChild carries the inline run along. On the
 * area side, reorderBidi mirrors positions inside override areas whose direction differs from that
 * of the line.
 */
#include "Bidi.h"

#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvWritingMode.h"
#include "fotree/ContextAccess.h"
#include "fotree/FOBidiOverride.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "fotree/TextFO.h"
#include "properties/FPName.h"
#include "settings/DRSettings.h"
#include "text/DRBidiInfo.h"
#include "text/DRBidiManager.h"

namespace DroEngine {

using DroText::DRBidiInfo;
using DroText::DRBidiManager;

namespace {

// Characters gathered after a text that ends in a strong or weak character: enough for the
// weak rules that look one character ahead (a number separator between two numbers).
constexpr int32_t kTrailingContextLength = 2;

// Common separator, paragraph separator, segment separator, white space, other neutral.
bool isNeutralClass(int32_t cls) noexcept
{
    // The range test relies on ICU numbering these five classes consecutively, from 6 to 10.
    return cls >= U_COMMON_NUMBER_SEPARATOR && cls <= U_OTHER_NEUTRAL;
}


bool allBelowRightToLeftScripts(const UnicodeString& text) noexcept
{
    const UChar* units = text.getBuffer();
    // Without a readable buffer the answer is false, which sends the caller on to the full
    // classification.
    if (!units)
        return false;
    const int32_t n = text.length();
    // Four units per step in the lanes of a word: a lane at or above 0x8000 shows its top
    // bit; any other lane shows it once 0x8000 - 0x0590 is added, exactly when it is at or
    // above 0x0590 (no lane then carries into the next).
    constexpr uint64_t kTop = 0x8000800080008000ull;
    // In one lane, 0x058F + 0x7A70 = 0x7FFF leaves the top bit clear, while 0x0590 + 0x7A70 =
    // 0x8000 sets it.
    constexpr uint64_t kShift = 0x7A707A707A707A70ull;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t lanes;
        // Copied rather than read through a cast pointer, because the units need not be aligned
        // for a 64-bit load. The order of the lanes does not matter, as they are all tested alike.
        std::memcpy(&lanes, units + i, sizeof lanes);
        if ((lanes & kTop) != 0 || ((lanes + kShift) & kTop) != 0)
            return false;
    }
    // The last one to three units, which do not fill a word. Surrogates lie above 0x0590, so a
    // supplementary character gives false here as well as in the word loop.
    for (; i < n; ++i)
        if (units[i] >= 0x0590)
            return false;
    return true;
}

bool startsBidiContext(const FObject* fo)
{
    // The same four kinds of FO end the upward search in getAncestorFOBidiOverride, so the two
    // must be kept in step.
    return fo->isBidiOverride() || fo->isBidiParagraph() || fo->isBidiIsolate() || FOMarker::isMarkerLike(fo, false);
}

DRBidiManager* managerOf(const FObject* fo, DRBidiManager* given)
{
    return given ? given : contextBidiManager(fo);
}

// Only blocks end the run of siblings that moves into an override, unless the formatter
// option asks for bidi-overrides to end it as well.
bool blockOnlyStops(const FObject* fo)
{
    const DRSettings* settings = fo->getSettings();
    return !(settings && settings->isBugfixBidiOverride());
}

bool isRtlName(KvName name)
{
    return name == KvName(KN_rtl);
}

KvName directionOfWritingMode(FObject* fo, bool fromRegion)
{
    const FPName writingMode(KN_writing_mode);
    const KvValue value = fromRegion ? fo->fromPageMasterRegion(writingMode)
                                     : fo->getPropertyValue(writingMode, nullptr, fo);
    // Bottom-to-top counts as right-to-left here, so vertical modes also come down to one of the
    // two names.
    return KvName(KvWritingMode::fromName(value.getNameValue()).isRtlOrBtt() ? KN_rtl : KN_ltr);
}

bool namesFromPageMasterRegion(const KvValue& value)
{
    return value.toString().startsWith(UNICODE_STRING_SIMPLE("from-page-master-region("));
}

// The node after node in document order, inside scope; null at the end of scope.
KvNode* nextInDocumentOrder(KvNode* node, const KvNode* scope)
{
    if (KvNode* child = node->getFirstChild())
        return child;
    // Climbs until an ancestor has a next sibling. The climb ends on reaching scope, so siblings
    // of scope itself are not visited.
    for (; node && node != scope; node = node->getParentNode())
        if (KvNode* next = node->getNextSibling())
            return next;
    return nullptr;
}

// The text after the node that the resolution of its last characters depends on: up to and
// including the first character that is not neutral when the text ends in a neutral, else
// the next few characters. Text nodes that follow inside the bidi context supply it; other
// FOs are passed over, and a node that is not an FO ends it.
UnicodeString trailingContext(TextFO* text, const UnicodeString& content, FObject* scope)
{
    UnicodeString context;
    // The content must not be empty, which resolveBidi ensures. Asking char32At for the last unit
    // yields the whole code point even when that unit is the second half of a surrogate pair.
    const bool endsNeutral = isNeutralClass(u_charDirection(content.char32At(content.length() - 1)));
    for (KvNode* node = nextInDocumentOrder(text, scope); node; node = nextInDocumentOrder(node, scope)) {
        if (!node->isFO())
            break;
        // The walk still descends into an FO that is passed over, so text nested in an inline is
        // found.
        if (!static_cast<FObject*>(node)->isText())
            continue;
        const UnicodeString following = node->getText();
        if (!endsNeutral) {
            const int32_t wanted = kTrailingContextLength - context.length();
            // Short text nodes add up: a first node of one unit leaves one more to be taken from
            // the next.
            context.append(following, 0, std::min(wanted, following.length()));
            if (context.length() >= kTrailingContextLength)
                break;
            continue;
        }
        for (int32_t i = 0; i < following.length(); i = following.moveIndex32(i, 1)) {
            const UChar32 c = following.char32At(i);
            if (!isNeutralClass(u_charDirection(c))) {
                // The neutrals before the deciding character are kept too, so that the resolver
                // sees one unbroken run: for ", x" all three characters are taken.
                context.append(following, 0, following.moveIndex32(i, 1));
                return context;
            }
        }
        // The node held nothing but neutrals, so all of it belongs to the run and the search goes
        // on in the next text.
        context.append(following);
    }
    return context;
}

// The nearest ancestor-or-self that starts a bidi context, from node upwards over FOs.
FObject* bidiContextAtOrAbove(KvNode* node)
{
    for (; node && node->isFO(); node = node->getParentNode())
        if (startsBidiContext(static_cast<FObject*>(node)))
            return static_cast<FObject*>(node);
    return nullptr;
}

void insertAfter(KvNode* parent, KvNode* node, KvNode* after)
{
    // With a null after, the node becomes the first child of parent.
    parent->insertBefore(node, after ? after->getNextSibling() : parent->getFirstChild());
}

// A part of a split FO that holds nothing: its borders, paddings, spaces and indents go, so
// that it takes no room before the copy that continues it.
void stripBoxProperties(FObject* fo)
{
    static const KvNameEnum kProperties[] = {
        KN_start_indent, KN_end_indent, KN_space_start, KN_space_end, KN_space_before, KN_space_after,
        KN_padding_start, KN_padding_end, KN_padding_before, KN_padding_after, KN_border_start_width,
        KN_border_end_width, KN_border_before_width, KN_border_after_width,
    };
    fo->setNodeFlag(FOFlag::hasMarginOrSpace, false);
    for (KvNameEnum name : kProperties)
        fo->setPropertyValue(FPName(name), KvValue(KvLength(0.0f)));
}

} // namespace

// ---- Entering and leaving fo:bidi-override ---------------------------------------------

void Bidi::enterBidiOverride(FOBidiOverride* fo, DRBidiManager* manager)
{
    // Runs before the null test on fo, which works because contextBidiManager answers null for a
    // null fo.
    DRBidiManager* m = managerOf(fo, manager);
    if (!fo || !m)
        return;
    // Taken before anything is pushed, since leaveBidiOverride hands this position back to unwind
    // the status stack.
    fo->setSavedStatusPosition(m->statusPosition);
    // An override generated by resolveBidi carries a level that is already resolved; pushing for
    // it would raise the level a second time.
    if (fo->isGenerated())
        return;
    const int32_t last = m->getLastLevel();
    const KvName direction = getExplicitDirection(fo, true);
    // Written back as an attribute, where getExplicitDirection can find it when it climbs from a
    // descendant.
    fo->setPropertyAttribute(FPName(KN_direction), KvValue(direction));
    const bool rtl = isRtlName(direction);
    // The least odd (right-to-left) or even (left-to-right) level above the one in force.
    int32_t level = last + 1;
    // From level 0, right-to-left gives 1 and left-to-right gives 2. From level 1, right-to-left
    // gives 3, because 2 is even, and left-to-right gives 2.
    if (((level & 1) != 0) != rtl)
        ++level;
    // Only bidi-override forces a direction on the characters inside. Any other value pushes the
    // neutral class as the override status, so that characters keep their own classes.
    const bool overrides = fo->getPropertyValue(FPName(KN_unicode_bidi), nullptr, fo).isName(KvName(KN_bidi_override));
    m->pushCurrentStatus({level, overrides ? static_cast<int32_t>(DRBidiManager::embeddingDir(level))
                                          : static_cast<int32_t>(U_OTHER_NEUTRAL)});
    m->overrideDirection = rtl ? 1 : 2;
    // The enclosing level is saved in the FO before it is replaced, which lets nested overrides
    // restore theirs in reverse order.
    fo->setSavedOverrideLevel(m->overrideLevel);
    m->overrideLevel = level;
    fo->setLevel(level);
    m->pushCurrentStatusPos();
}

void Bidi::leaveBidiOverride(FOBidiOverride* fo, DRBidiManager* manager)
{
    DRBidiManager* m = managerOf(fo, manager);
    // Entering a generated override pushed nothing, so there is nothing to take back.
    if (!fo || !m || fo->isGenerated())
        return;
    m->overrideLevel = fo->getSavedOverrideLevel();
    m->popCurrentStatusPos(fo->getSavedStatusPosition());
}

// ---- Queries --------------------------------------------------------------------------

FObject* Bidi::getAncestorFOBidiOverride(FObject* fo, int32_t flags)
{
    if (!fo)
        return nullptr;
    for (KvNode* node = fo->getParentNode(); node; node = node->getParentNode()) {
        if (!node->isFO())
            return nullptr;
        FObject* ancestor = static_cast<FObject*>(node);
        if (ancestor->isBidiOverride())
            return ancestor;
        // A paragraph ends the search with null when flag 1 or 2 is set, an isolate only when 2 is
        // set. With 0, as resolveBidi passes, the nearest context of whatever kind is returned;
        // with 2, as succeedBidi passes, the answer is an override, a marker or null.
        if (ancestor->isBidiParagraph())
            return (flags & 3) ? nullptr : ancestor;
        if (ancestor->isBidiIsolate())
            return (flags & 2) ? nullptr : ancestor;
        if (FOMarker::isMarkerLike(ancestor, false))
            return ancestor;
    }
    return nullptr;
}

// Climbs from fo and takes the first direction written on an FO: on each one writing-mode is tried
// first, then direction, then the dir attribute of HTML. The root is kept out of the loop because
// its order differs: direction comes first, writing-mode counts only if not skipped, and the
// property value is the last resort.
KvName Bidi::getExplicitDirection(FObject* fo, bool skipRootWritingMode)
{
    const FPName writingMode(KN_writing_mode);
    const FPName direction(KN_direction);
    FObject* root = fo ? fo->getFORoot() : nullptr;
    FObject* last = fo;
    for (KvNode* node = fo; node && node->isFO(); node = node->getParentNode()) {
        FObject* current = static_cast<FObject*>(node);
        last = current;
        if (current == root || current->getParentNode() == current->getOwnerDocument())
            break;
        const FOBidiOverride* bdo = kvCast<FOBidiOverride>(current);
        // The direction of a generated override follows from a level and was not written in the
        // source, so the search looks past it.
        if (bdo && bdo->isGenerated())
            continue;
        if (current->hasPropertyAttribute(writingMode))
            return directionOfWritingMode(current, namesFromPageMasterRegion(current->getAttributeValue(writingMode)));
        const KvName written = current->getAttributeValue(direction).getNameValue();
        if (!written.isNull())
            return written;
        if (current->isHTML()) {
            const KvName dir = current->getAttribute(KvName(KN_dir)).getNameValue();
            if (!dir.isNull())
                return dir;
        }
    }
    // Reached with no last only when fo is null.
    if (!last)
        return KvName(KN_ltr);
    const KvName written = last->getAttributeValue(direction).getNameValue();
    if (!written.isNull())
        return written;
    if (!skipRootWritingMode && last->hasPropertyAttribute(writingMode))
        return directionOfWritingMode(last, false);
    return last->getPropertyValue(direction, nullptr, last).getNameValue();
}

// ---- Embedding resets -----------------------------------------------------------------

int32_t Bidi::pushResetEmbedLevel(FObject* fo, DRBidiManager* manager)
{
    DRBidiManager* m = managerOf(fo, manager);
    if (!fo || !m)
        return 0;
    // The flag stays set between this push and the matching popResetEmbedLevel.
    fo->setNodeFlag(FOFlag::bidiResetPushed, true);
    return m->pushResetEmbedLevel(static_cast<int32_t>(fo->getDirectionCode()));
}

void Bidi::popResetEmbedLevel(FObject* fo, DRBidiManager* manager)
{
    DRBidiManager* m = managerOf(fo, manager);
    if (!fo || !m)
        return;
    fo->setNodeFlag(FOFlag::bidiResetPushed, false);
    m->popResetEmbedLevel();
}

KvPtr<DRBidiManager> Bidi::pushResetEmbedLevel2(FObject* fo)
{
    // This reference keeps the replaced manager alive while the context uses the new one. The
    // caller must pass it to popResetEmbedLevel2 to put it back.
    KvPtr<DRBidiManager> current(contextBidiManager(fo));
    if (!fo)
        return current;
    const bool rtl = KvWritingMode(fo->getDirectionCode()).isRtlOrBtt();
    KvPtr<DRBidiManager> fresh(new DRBidiManager(0));
    fresh->initEmbedLevel(rtl);
    fresh->pushEmbedLevel(rtl);
    setContextBidiManager(fo, fresh.get());
    return current;
}

void Bidi::popResetEmbedLevel2(FObject* fo, DRBidiManager* manager)
{
    if (contextBidiManager(fo) != manager)
        setContextBidiManager(fo, manager);
}

// ---- Resolution and the reshaping of the tree --------------------------------------------

bool Bidi::resolveBidi(DRBidiManager* manager, TextFO* t)
{
    // Returns true if the level changed somewhere in the text, in which case the tree around t may
    // have been cut and rearranged. False means that the tree is as it was.
    if (!manager || !t)
        return false;
    // Must live as long as current, which may refer to it.
    UnicodeString copy;
    const UnicodeString& current = t->textOrCopy(copy);
    FObject* scope = current.isEmpty() ? nullptr : getAncestorFOBidiOverride(t, 0);
    if (!scope)
        return false;
    const int32_t level0 = manager->getLastLevel();
    // Gives the whole text the level in force. It remains right for the part before the first
    // change; each tail gets its own level after its cut.
    t->bidiDone(level0);
    // False only at level 0 with no override in force, the one state in which plain low text can
    // be skipped.
    const bool known = !(manager->overrideLevel < 0 && level0 == 0);
    // Below U+0590 no character is right-to-left, an Arabic number or a bidi control: at
    // level 0 with no override nothing can change, and the text need not be classified.
    if (!known && allBelowRightToLeftScripts(current))
        return false;
    // The node's text changes as the tree is cut below.
    const UnicodeString original(current);
    DRBidiInfo info(original, known);
    if (!info.hasLevelData())
        return false;
    // The context takes part in the resolution, but the loop below stops at the end of the
    // original text, so no cut is made for it.
    info.appendText(trailingContext(t, original, scope), -1, 0, false);
    // The order is that of the Unicode bidirectional algorithm: each phase works on the classes
    // the one before it has left, and the implicit phase turns them into final levels.
    manager->resolveExplicit(info);
    manager->resolveWeak(info);
    manager->resolveNeutrals(info);
    manager->resolveImplicit(info);

    UnicodeString text = original;
    bool changed = false;
    int32_t prev = level0;
    // base is the offset in original where the current text starts, so i - base is the cut within
    // that text. With levels 0 0 1 1 0 0 the cuts fall at i = 2 (2 - 0 = 2) and i = 4 (4 - 2 = 2):
    // the first tail goes into a right-to-left override, the second comes out again after it.
    int32_t base = 0;
    for (int32_t i = 0; i < original.length(); ++i) {
        const int32_t lvl = info.getLevel(i);
        // A character without a level stays in the run it stands in.
        if (lvl == prev || lvl < 0)
            continue;
        changed = true;
        // t now points to the tail, and top is the child of scope that contains it. Both may be
        // unchanged if no cut was needed, as for a change at the first character of a text
        // directly in scope.
        FObject* top = splitFOTree(scope, t, text, i - base);
        text = t->getText();
        base = i;

        // Inline content after the text that the level change cuts off goes up with it: what
        // ends the inline run moves out to the bidi context, after the piece that now starts.
        FObject* parent = t->getParentFO();
        if (parent && parent != scope) {
            KvNode* end = t->getNextSibling();
            for (; end; end = end->getNextSibling()) {
                const FObject* sibling = kvCast<FObject>(end);
                if (!sibling)
                    continue;
                // Inside a block the run ends at the next block or bidi-override, inside an inline
                // at the first FO that is not inline for bidi.
                if (parent->isBlock() ? sibling->isBlockOrBdo(false) : !sibling->isInlineForBidi())
                    break;
            }
            KvNode* after = top;
            // Everything from end onwards moves, not just the node that ended the run. Advancing
            // after keeps the order, and next is read first because the insertion changes the
            // sibling links.
            while (end) {
                KvNode* next = end->getNextSibling();
                insertAfter(scope, end, after);
                after = end;
                end = next;
            }
        }
        t->bidiDone(lvl);

        if (prev < lvl) {
            FOTree* tree = t->getFOTree();
            FObject* outer = nullptr;
            FObject* inner = nullptr;
            // One override is made for each level in between: going from 0 to 2 nests a
            // left-to-right one of level 2 in a right-to-left one of level 1. Only the innermost
            // may force its direction.
            for (int32_t k = prev + 1; k <= lvl; ++k) {
                KvPtr<FObject> made = tree ? tree->createFO(getFONamespaceUri(), KvName(KN_bidi_override)) : KvPtr<FObject>();
                FOBidiOverride* bdo = kvCast<FOBidiOverride>(made.get());
                // If creation fails part way, the tail goes into the innermost override made so
                // far.
                if (!bdo)
                    break;
                const bool overrides = k == lvl && info.isOverridden(i);
                bdo->setPropertyAttribute(FPName(KN_unicode_bidi), KvValue(KvName(overrides ? KN_bidi_override : KN_embed)));
                bdo->setPropertyAttribute(FPName(KN_direction), KvValue(KvName((k & 1) ? KN_rtl : KN_ltr)));
                bdo->setLevel(k);
                // Makes enterBidiOverride, leaveBidiOverride and getExplicitDirection pass over
                // it.
                bdo->setGenerated(true);
                if (!outer) {
                    // Inserted while top is still a child of scope, so the override takes the
                    // place of the run that then moves into it.
                    scope->insertBefore(bdo, top);
                    outer = bdo;
                } else {
                    inner->appendChild(bdo);
                }
                inner = bdo;
            }
            if (inner) {
                moveToChild(top, inner, nullptr);
                scope = inner;
            }
        } else if (scope->isBidiOverride()) {
            FObject* o = scope;
            // The first step out is made by inserting behind o, so only the rest are climbed. From
            // level 3 to 1, with one override per level, a single climb reaches the override of
            // level 2 and the tail lands after it, inside level 1.
            for (int32_t n = prev - lvl - 1; n > 0; --n) {
                FObject* found = nullptr;
                for (KvNode* node = o->getParentNode(); node && node->isFO(); node = node->getParentNode()) {
                    FObject* fo = static_cast<FObject*>(node);
                    // Content must not leave its paragraph, so the climb ends here even if levels
                    // remain.
                    if (fo->isBidiParagraph())
                        break;
                    if (fo->isBidiOverride() || fo->isBidiIsolate() || FOMarker::isMarkerLike(fo, false)) {
                        found = fo;
                        break;
                    }
                }
                if (!found)
                    break;
                o = found;
            }
            KvNode* outerParent = o->getParentNode();
            if (outerParent) {
                moveToChild(top, outerParent, o->getNextSibling());
                // The next cut has to stop at the context the tail now lies in, not at the
                // override it has left.
                if (FObject* next = bidiContextAtOrAbove(outerParent))
                    scope = next;
            }
        }
        prev = lvl;
    }
    return changed;
}

// Cuts t at offset and every FO between it and stop, leaving the head in the originals and the
// tail in shallow copies placed after them. On return t is the tail, and the result is the child
// of stop that holds it.
FObject* Bidi::splitFOTree(FObject* stop, TextFO*& t, const UnicodeString& content, int32_t offset)
{
    auto childOfStop = [stop](KvNode* node) -> FObject* {
        while (node && node->getParentNode() != stop)
            node = node->getParentNode();
        return kvCast<FObject>(node);
    };
    KvNode* parent = t->getParentNode();
    // No cut is needed before the first character of a text directly in stop, nor possible at or
    // past its end.
    if ((offset < 1 && parent == stop) || offset >= content.length() || !parent)
        return childOfStop(t);

    // tempSubString only refers to the buffer of content, which must therefore stay unchanged
    // until t has taken its new text.
    const UnicodeString head = content.tempSubString(0, offset);
    FOTree* tree = t->getFOTree();
    KvPtr<KvNode> made = tree ? tree->createTextNodeElement(content.tempSubString(offset), parent) : KvPtr<KvNode>();
    TextFO* tail = kvCast<TextFO>(made.get());
    // Nothing has been changed yet at this point, so a failure leaves the tree whole.
    if (!tail)
        return childOfStop(t);
    insertAfter(parent, tail, t);
    t->setText(head);
    t->resetSourceText(head);
    t = tail;

    KvNode* piece = tail;
    for (KvNode* node = parent; node && node != stop; node = node->getParentNode()) {
        FObject* n = kvCast<FObject>(node);
        KvNode* grand = node->getParentNode();
        if (!n || !grand)
            break;
        KvPtr<KvNode> copyNode = n->cloneNode(false);
        FObject* copy = kvCast<FObject>(copyNode.get());
        if (!copy)
            break;
        // With text on both sides, the original and its copy are marked as two parts of one FO.
        // With an empty head, the original gives up its box and the copy is not marked as a
        // continuation.
        if (!head.isEmpty()) {
            n->setNodeFlag(FOFlag::bidiSplit, true);
            copy->setNodeFlag(FOFlag::bidiContinuation, true);
        } else {
            stripBoxProperties(n);
        }
        insertAfter(grand, copy, n);
        // The piece moves with all its following siblings, since everything after the cut belongs
        // to the copy.
        while (piece) {
            KvNode* next = piece->getNextSibling();
            copy->appendChild(piece);
            piece = next;
        }
        // One level up, the copy is the first node to move.
        piece = copy;
    }
    return kvCast<FObject>(piece);
}

// Continues the override around fo inside it: a shallow copy becomes the first child of fo and
// takes in the inline run at its start.
void Bidi::succeedBidi(FObject* fo)
{
    FObject* b = getAncestorFOBidiOverride(fo, 2);
    KvNode* first = fo ? fo->getFirstChild() : nullptr;
    if (!b || !first)
        return;
    KvPtr<KvNode> copyNode = b->cloneNode(false);
    FObject* copy = kvCast<FObject>(copyNode.get());
    if (!copy)
        return;
    b->setNodeFlag(FOFlag::bidiSplit, true);
    copy->setNodeFlag(FOFlag::bidiContinuation, true);
    for (KvNameEnum name : {KN_unicode_bidi, KN_direction}) {
        const FPName property(name);
        if (b->hasPropertyAttribute(property))
            copy->setPropertyAttribute(property, b->getAttributeValue(property));
    }
    // The copy goes in before the run moves, because first marks the place for it.
    fo->insertBefore(copy, first);
    moveToChild(first, copy, nullptr);
}

// Moves first and the siblings of its inline run in front of ref, or to the end if ref is null,
// keeping their order. The stop test applies to following siblings only, so first itself moves
// whatever it is.
void Bidi::moveToChild(KvNode* first, KvNode* newParent, KvNode* ref)
{
    if (!first || !newParent)
        return;
    const FObject* judge = kvCast<FObject>(newParent);
    const bool blockOnly = judge ? blockOnlyStops(judge) : true;
    for (KvNode* node = first; node;) {
        KvNode* next = node->getNextSibling();
        newParent->insertBefore(node, ref);
        if (!next || next->isBlockOrBdo(blockOnly))
            break;
        node = next;
    }
}

// ---- Mirroring on lines ----------------------------------------------------------------

namespace {

// Positions are insets from the two sides, and p and q are those of the enclosing override before
// it moved. The result is true only if something was mirrored; a shift alone does not count.
bool mirrorChildren(Area* parent, KvWritingMode wm, KvLength p, KvLength q, bool mirror, KvLength shift)
{
    const DRSide startSide = wm.isVerticalText() ? DRSide::TOP : DRSide::LEFT;
    const DRSide endSide = wm.isVerticalText() ? DRSide::BOTTOM : DRSide::RIGHT;
    bool changed = false;
    for (KvNode* node = parent->getFirstChild(); node && node->isArea(); node = node->getNextSibling()) {
        Area* child = static_cast<Area*>(node);
        const BidiOverrideArea* bdo = kvCast<BidiOverrideArea>(child);
        const bool nested = !bdo && child->isA(InlineArea::getStaticTypeID()) &&
                            !child->isA(TextArea::getStaticTypeID()) && !child->isA(InlineViewportArea::getStaticTypeID());
        // Most lines neither mirror nor shift: their children's edges are read only where an
        // override nested in them needs its own.
        const bool moves = mirror || shift != 0.0f;
        if (!moves && !bdo) {
            if (nested)
                changed |= mirrorChildren(child, wm, p, q, false, shift);
            continue;
        }
        const KvLength s = child->getPosition(startSide);
        const KvLength e = child->getPosition(endSide);
        KvLength d(0.0f);
        KvLength bs(0.0f);
        KvLength be(0.0f);
        if (mirror) {
            bs = child->getBorderPlusPadding(startSide);
            be = child->getBorderPlusPadding(endSide);
            // Swaps the distances to the two edges of the override. With p = 10, q = 30, no
            // borders and no shift, a child at 10 and 70 gets d = -20 - 10 + 70 = 40 and lands at
            // 50 and 30. Adding d on one side and taking it off the other keeps the extent.
            d = KvLength((p - q) - (s - bs) + (e - be) + shift);
            child->setPosition(startSide, KvLength(s + d));
            child->setPosition(endSide, KvLength(e - d));
            changed = true;
        } else if (shift != 0.0f) {
            child->setPosition(startSide, KvLength(s + shift));
            child->setPosition(endSide, KvLength(e - shift));
        }
        if (bdo) {
            const bool rtl = bdo->getDirection() == KvName(KN_rtl);
            // Compared with the line and not with the enclosing override, so a left-to-right
            // override nested in a right-to-left one on a left-to-right line is only shifted.
            const bool m2 = wm.isRtlOrBtt() ? !rtl : rtl;
            // The children still stand where they were relative to the old edges, so s and e are
            // passed as read before the move, and d carries the children along.
            changed |= mirrorChildren(child, wm, s, e, m2, mirror ? d : shift);
        } else if (nested) {
            // The border box mirrors while the start border stays at the start, so the content
            // lies bs - be away from its own mirror image: borders of 3 and 1 add 2 to the shift.
            changed |= mirrorChildren(child, wm, p, q, mirror, mirror ? KvLength(bs - be + shift) : shift);
        }
    }
    return changed;
}

} // namespace

bool Bidi::reorderBidi(Area* area)
{
    if (!area)
        return false;
    // Nothing moves at the top level; mirroring starts inside an override, which supplies the
    // edges. Positions are changed in place, so a second call on the same area would mirror them
    // again.
    return mirrorChildren(area, area->getWritingMode(), KvLength(0.0f), KvLength(0.0f), false, KvLength(0.0f));
}

} // namespace DroEngine
