// Finishing a line: the white space a line break suppresses at its end goes, the line gets
// its height from its content, is stacked into its flow, aligned, its text gets its glyphs and
// bidirectional content is put in visual order; the mark of a continued line is added.
#include <algorithm>
#include <cmath>

#include <limits>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "Bidi.h"
#include "areatree/LineNumberChain.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/SpaceResolution.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

bool isLineSeparator(UChar c)
{
    return KvChar::isLineEnd(c);
}

bool isTrimmedSpace(UChar c)
{
    return c == 0x20 || c == 0x200B;
}

// Only white space of the source goes: a space that stands for a number or a citation that
// could not be shown is content.
bool suppressesAtLineBreak(const TextArea* text, UChar c)
{
    FObject* fo = text->getGeneratedBy();
    if (!fo || !(fo->isText() || fo->getFOName() == KN_character) || !fo->isSuppressedAtLineBreak(c))
        return false;
    const KvNameEnum treatment = fo->getWhiteSpaceHandling().whiteSpaceTreatment;
    return treatment == KN_ignore_if_before_linefeed || treatment == KN_ignore_if_surrounding_linefeed;
}

void reduceEach(DRLengthRange& r, const DRLengthRange& by)
{
    auto sub = [](KvLength v, KvLength w) { return v.isNaN() || w.isNaN() ? v : KvLength(v - w); };
    r = DRLengthRange(sub(r.getMinimum(), by.getMinimum()), sub(r.getOptimum(), by.getOptimum()),
                      sub(r.getMaximum(), by.getMaximum()), sub(r.getLength(), by.getLength()));
}

void resolveTrailingSpaces(LineArea* line)
{
    AreaCursor end;
    end.initInline(line, Position::AfterEdge);
    resolveSpaces(end, SpaceRun::Trailing);
}

// A text area leaves the line: its chain closes over it and nothing refers to it any more.
void removeTextArea(TextArea* text)
{
    Area* previous = text->getPreviousContinued();
    Area* next = text->getNextContinued();
    text->setPreviousContinued(nullptr);
    text->setNextContinued(nullptr);
    if (previous)
        previous->setNextContinued(next);
    if (next)
        next->setPreviousContinued(previous);
    if (FContext* context = text->getFContext())
        context->removeArea(text);
    else if (KvNode* parent = text->getParentNode())
        parent->removeChild(text);
}

// A line of the main flow's own text: not in a nested line, a list label, a note, a side float
// or a before-float. Only such lines are numbered and take the continued-line mark.
bool standsInFlowText(const Area* line)
{
    const FObject* flowFO = line->getFOFlow();
    if (!flowFO || flowFO->getFOName() != KN_flow)
        return false;
    for (const Area* a = line->getParentArea(); a; a = a->getParentArea()) {
        switch (static_cast<KvNameEnum>(a->getAreaName().getCode())) {
        case KN_LineArea:
        case KN_ListItemLabelArea:
        case KN_FootnoteArea:
        case KN_SideFloatArea:
        case KN_SideNoteReferenceArea:
        case KN_BeforeFloatReferenceArea:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

void LineArea::trimTrailingWhiteSpace()
{
    bool available = false;
    TextArea* trimmed = nullptr;
    AreaCursor c;
    c.initInline(this, Position::AfterEdge);
    // Every round removes a text area or ends; the bound only guards a malformed line.
    for (int32_t round = 0; round < 100000 && !c.isAreaCursorDone(); ++round) {
        // Edges pass, an empty inline's too.
        while (!c.isAreaCursorDone() &&
               (c.getPosition() == Position::AfterEdge || c.getPosition() == Position::BeforeEdge))
            c.previous();
        if (c.isAreaCursorDone())
            break;
        TextArea* text = c.getPosition() == Position::TextContent ? kvCast<TextArea>(c.getArea()) : nullptr;
        if (!text)
            break;
        const UnicodeString content = text->getText();
        if (content.isEmpty())
            break;
        const UChar last = content[content.length() - 1];
        if (isLineSeparator(last)) {
            c.previous();
            c.previous();
            while (c.getPosition() == Position::BeforeEdge)
                c.previous();
            continue;
        }
        if (!suppressesAtLineBreak(text, last))
            break;
        if (const DroFont::DRFont* font = text->getFont(false))
            if (!font->getAvailableString(UnicodeString(last), false, true).isEmpty())
                available = true;
        int32_t start = content.length() - 1;
        if (isTrimmedSpace(last) && content.length() > 1)
            while (start > 0 && isTrimmedSpace(content[start - 1]))
                --start;
        const DRLengthRange width = text->calcTextWidthRange(start, content.length() - start, nullptr);
        if (start > 0) {
            text->truncateText(0, start);
            DRLengthRange ipd = text->getIPDimRange();
            reduceEach(ipd, width);
            text->setIPDimRange(ipd);
            for (Area* a = text; a->getParentArea() && a->getParentArea() != this && a->getNextSiblingArea() == nullptr;) {
                a = a->getParentArea();
                DRLengthRange outer = a->getIPDimRange();
                reduceEach(outer, width);
                a->setIPDimRange(outer);
            }
            AreaCursor(text, Position::BeforeEdge, AreaCursor::Mode::Inline).restackFrom();
            trimmed = text;
            break;
        }
        // Nothing but the trimmed character: the text area goes.
        c.previous();
        c.previous();
        KvPtr<Area> hold(text);
        removeTextArea(text);
        if (c.isAreaCursorDone()) {
            m_contentAmount = DRLengthRange(KvLength(0.0f));
            break;
        }
        c.restackFrom();
        while (c.getPosition() == Position::BeforeEdge)
            c.previous();
    }
    if (available) {
        if (!trimmed) {
            AreaCursor end;
            end.initInline(this, Position::AfterEdge);
            end.previousContent();
            trimmed = end.getPosition() == Position::TextContent ? kvCast<TextArea>(end.getArea()) : nullptr;
        }
        if (trimmed)
            trimmed->setTextFlag(TextArea::kTextSuppressedAtLineBreak, true);
        resolveTrailingSpaces(this);
    }
}

void LineArea::finish()
{
    FContext* context = getFContext();
    const bool reformatting = context && context->isReformatting();
    if (!reformatting)
        handleOverflow();
    resolveTrailingSpaces(this);
    trimTrailingWhiteSpace();
    alignLineBaselines();
    // Stacking in the flow, then the base finish; the content is aligned in the line and
    // the texts get their glyphs once their line is whole.
    BlockArea::finish();
    justifyLine();
    finishLineTexts();
    Bidi::reorderBidi(this);
    setFlag2(kFlag2BidiReordered, true);

    FObject* fo = getGeneratedBy();
    if (!reformatting)
        countLineNumber();

    // The mark of a line the block continues on the next one.
    if (!reformatting && fo && !isLast() && !endsWithForcedLineBreak(this)) {
        const UnicodeString mark = fo->getKeptPropertyValue(KN_line_continued_mark).getStringValue();
        if (!mark.isEmpty() && standsInFlowText(this)) {
            // Made without FO: the mark is no content of the block and takes none of its traits.
            AreaTree* tree = getAreaTree();
            KvPtr<Area> made = tree ? tree->createArea(KvName(KN_TextArea), nullptr) : KvPtr<Area>();
            if (TextArea* text = kvCast<TextArea>(made.get())) {
                appendChild(text);
                makeContinuedMarkArea(text, this, mark);
                text->Area::finish();
                text->finishText();
            }
        }
    }
}

void LineArea::countLineNumber()
{
    FObject* fo = getGeneratedBy();
    if (!fo)
        return;
    const KvName mode = fo->getKeptPropertyValue(KN_line_number).getNameValue();
    if (mode != KN_show && mode != KN_hide)
        return;
    if (!standsInFlowText(this))
        return;
    // A line finished again keeps the number it has.
    for (const Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea())
        if (child->isLineNumberArea())
            return;
    auto* root = kvCast<AreaRoot>(getAreaRoot());
    AreaTree* tree = getAreaTree();
    if (!root || !tree)
        return;
    LineNumberParams& params = root->getLineNumberParams();
    const int32_t count = params.counter;
    if (params.counter < std::numeric_limits<int32_t>::max())
        ++params.counter;
    int32_t n = isNumberedLine(params, count);
    if (mode == KN_hide && n > 0)
        n = -n;
    KvPtr<Area> made = tree->createArea(KvName(KN_TextArea), nullptr);
    TextArea* text = kvCast<TextArea>(made.get());
    if (!text)
        return;
    appendChild(text);
    makeLineNumberArea(text, this, n);
    text->makeLineNumberRecord()->count = count;
    text->Area::finish();
    text->finishText();
    linkLineNumberArea(text);
    if (!text->isLineNumberArea()) {
        // No numbering flow area takes it: the line keeps no stray number.
        removeChild(text);
    }
}

void LineArea::refinish()
{
    if (isFinished()) {
        for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            if (!child->isInlineBlock())
                continue;
            Area* flow = child->getFirstChildArea();
            if (!flow || !flow->isFlowReferenceArea())
                continue;
            for (AreaCursor c = AreaCursor().initBlock(flow, Position::BeforeEdge); !c.isAreaCursorDone(); c.next())
                if (c.getPosition() == Position::LineContent && c.getArea()->isLineArea())
                    c.getArea()->refinish();
        }
        justifyLine();
        if (!getFlag2(kFlag2BidiReordered)) {
            Bidi::reorderBidi(this);
            setFlag2(kFlag2BidiReordered, true);
        }
    }
    Area::refinish();
}

KvPtr<Area> LineArea::clone(bool deep) const
{
    KvPtr<Area> copy = BlockArea::clone(deep);
    if (LineArea* line = kvCast<LineArea>(copy.get())) {
        line->m_baselineAfter = m_baselineAfter;
        line->m_contentAmount = m_contentAmount;
        line->m_contentAlignOffset = m_contentAlignOffset;
        line->m_alignedBy = m_alignedBy;
        line->m_aligned = m_aligned;
    }
    return copy;
}

} // namespace DroEngine
