// Line numbers of the lines stacked in a numbering flow reference area: the number areas made
// at line finishing, the chains that hold them, and the walk that renumbers them once the page
// and column of a flow area are known.
#include <cmath>
#include <limits>

#include "AreaRoot.h"
#include "Formatter.h"
#include "areatree/LineNumberChain.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvValue.h"
#include "font/DRFont.h"
#include "font/DRFontManager.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "settings/DRSettings.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

// The numbering parameters live on the area root, so the areas below one root share a single
// running counter. Null for a null area or one whose root is not an AreaRoot; callers have to test
// for it.
LineNumberParams* paramsOf(const Area* area)
{
    auto* root = area ? kvCast<AreaRoot>(area->getAreaRoot()) : nullptr;
    return root ? &root->getLineNumberParams() : nullptr;
}

// The search starts at the parent, so a page reference area passed in does not find itself.
Area* pageReferenceOf(const Area* area)
{
    for (Area* a = area ? area->getParentArea() : nullptr; a; a = a->getParentArea())
        if (kvCast<PageReferenceArea>(a))
            return a;
    return nullptr;
}

FlowReferenceArea* numberingFlowOf(const Area* area)
{
    return area ? kvCast<FlowReferenceArea>(area->getAncestorFlowReferenceAreaForLineNumber()) : nullptr;
}

// The counter value an entry took (a nested flow area: its first entry's).
int32_t countOf(const Area* entry)
{
    // Each round steps from a nested flow area to the first entry of its chain; the guard ends the
    // descent after 64 levels. An empty chain or an entry without a record gives 0, which callers
    // read as no count.
    for (int32_t guard = 0; entry && guard < 64; ++guard) {
        if (auto* text = kvCast<TextArea>(entry))
            return text->getLineNumberRecord() ? text->getLineNumberRecord()->count : 0;
        auto* flow = kvCast<FlowReferenceArea>(entry);
        const LineNumberChain* chain = flow ? flow->getLineNumberChain() : nullptr;
        entry = chain ? chain->first.get() : nullptr;
    }
    return 0;
}

// The container counts as inside itself, so an entry that is the container matches too.
bool isInside(const Area* entry, const Area* container)
{
    for (const Area* a = entry; a; a = a->getParentArea())
        if (a == container)
            return true;
    return false;
}

bool isEndSide(const TextArea* text, KvName position)
{
    switch (static_cast<KvNameEnum>(position.getCode())) {
    case KN_end:
    case KN_right:
        return true;
    // Only the last of two or more columns has its numbers at the end side: column 2 of 2 does,
    // column 1 of 2 and a single column do not.
    case KN_alternate: {
        const int32_t count = text->getColumnCount();
        return count >= 2 && text->getColumnNumber() == count;
    }
    // Inside and outside depend on the page the text is on now: inside is the end side on page 4
    // and the start side on page 5, outside the reverse. An area moved to another page therefore
    // has to be asked again.
    case KN_inside:
        return text->getPageNumber() % 2 == 0;
    case KN_outside:
        return text->getPageNumber() % 2 != 0;
    default:
        return false;
    }
}

// Makes the entry's number again with n (counted lines of hide keep their number hidden).
void remakeEntry(TextArea* text, int32_t n)
{
    auto* line = kvCast<LineArea>(text->getParentArea());
    if (!line)
        return;
    // The sign carries the hiding: 7 becomes -7, which makeLineNumberArea records but shows as a
    // placeholder. A number that is already negative passes through unchanged, so an entry can be
    // made again repeatedly.
    FObject* fo = line->getGeneratedBy();
    if (n > 0 && fo && fo->getPropertyValue(FPName(KN_line_number)).getNameValue() == KN_hide)
        n = -n;
    if (LineNumberRecord* record = text->getLineNumberRecord())
        record->needsRemake = false;
    makeLineNumberArea(text, line, n);
    text->finishText();
}

// Counts the entry as the next line: the counter value goes to the record, the shown number
// to the area.
void renumberEntry(TextArea* text, LineNumberParams& params)
{
    const int32_t count = params.counter;
    if (params.counter < std::numeric_limits<int32_t>::max())
        ++params.counter;
    remakeEntry(text, isNumberedLine(params, count));
    if (LineNumberRecord* record = text->getLineNumberRecord())
        record->count = count;
}

// The table row of a numbered line (none outside a table of this flow).
TableRowArea* rowOf(const Area* entry)
{
    // An entry that is itself a flow area has no row here. The climb passes through table cells
    // but stops at any other flow reference area, so a row around a nested flow is not taken for
    // the line's own.
    for (Area* a = entry && kvCast<TextArea>(entry) ? entry->getParentArea() : nullptr; a; a = a->getParentArea()) {
        if (auto* row = kvCast<TableRowArea>(a))
            return row;
        if (a->isFlowReferenceArea() && !kvCast<TableCellArea>(a))
            return nullptr;
    }
    return nullptr;
}

// A line of a header repeated on a table's continuation goes before the first body line of
// that continuation already in the chain, not after the lines carried there.
Area* repeatedHeaderPlace(Area* entry, Area* first, Area* last)
{
    const FContext* ctx = entry->getFContext();
    const TableRowArea* header = rowOf(entry);
    const TableRowArea* lastRow = rowOf(last);
    // The early place applies only while the context has a suffix for duplicated ids, the entry is
    // in a header row and the chain currently ends in a body row. Otherwise null tells append to
    // put the entry at the end.
    if (!ctx || ctx->tables.duplicatedIdSuffix.isEmpty() || !header || !header->isHeaderRow() || !lastRow ||
        !lastRow->isBodyRow())
        return nullptr;
    const TableArea* table = header->getTableArea();
    if (!table)
        return nullptr;
    Area* e = first;
    for (int32_t steps = 0; e && steps < kMaxLineNumberChainWalk; ++steps, e = e->getNextNumberArea()) {
        const TableRowArea* row = rowOf(e);
        // The table has to match as well, since the chain may hold body lines of other tables
        // before this one.
        if (row && row->isBodyRow() && row->getTableArea() == table)
            return e;
    }
    return nullptr;
}

// Links entry before p; the numbers move one place down the text areas from p on, so that
// the lines keep counting in the order they are shown.
void insertRepeatedHeader(Area* entry, Area* p, KvPtr<Area>& first)
{
    // Finds the entry before p, because the chain is linked forwards only. The chain's last entry
    // needs no change: p or something behind it is still the last.
    Area* before = nullptr;
    Area* e = first.get();
    for (int32_t steps = 0; e && e != p && steps < kMaxLineNumberChainWalk; ++steps, e = e->getNextNumberArea())
        before = e;
    entry->setNextNumberArea(p);
    if (before)
        before->setNextNumberArea(entry);
    else
        first = entry;
    auto* text = kvCast<TextArea>(entry);
    LineNumberRecord* own = text ? text->getLineNumberRecord() : nullptr;
    // An entry without a record of its own is linked in, but no numbers are moved.
    if (!own)
        return;
    const int32_t number = own->number;
    const int32_t count = own->count;
    LineNumberRecord* current = own;
    e = p;
    for (int32_t steps = 0; e && steps < kMaxLineNumberChainWalk; ++steps, e = e->getNextNumberArea()) {
        auto* t = kvCast<TextArea>(e);
        LineNumberRecord* next = t ? t->getLineNumberRecord() : nullptr;
        if (!next)
            break;
        current->number = next->number;
        current->count = next->count;
        // Only the records change here. The flag makes the next walk of remakeLineNumberArea build
        // the shown text anew, even when it does not renumber.
        current->needsRemake = true;
        current = next;
    }
    current->number = number;
    current->count = count;
    current->needsRemake = true;
}

} // namespace

// Finds the flow area whose chain takes the numbers of this area. Flow areas that are neither a
// NormalFlowReferenceArea nor directly in a column are passed over, so their lines number with the
// flow further out.
Area* Area::getAncestorFlowReferenceAreaForLineNumber() const
{
    for (Area* a = getParentArea(); a; a = a->getParentArea()) {
        auto* flow = kvCast<FlowReferenceArea>(a);
        if (!flow)
            continue;
        Area* parent = flow->getParentArea();
        if (!kvCast<NormalFlowReferenceArea>(flow) && !kvCast<ColumnReferenceArea>(parent))
            continue;
        // A flow area that has no chain yet but is already continued hands over to its
        // continuation, one step on. The result can thus be an area that is not an ancestor of
        // this one.
        if (!flow->getLineNumberChain() && flow->getNextContinued())
            return kvCast<FlowReferenceArea>(flow->getNextContinued());
        return flow;
    }
    return nullptr;
}

int32_t isNumberedLine(const LineNumberParams& params, int32_t n)
{
    const int32_t interval = params.interval < 1 ? 1 : params.interval;
    if (n < params.start)
        return 0;
    return (int64_t(n) - params.start) % interval == 0 ? n : 0;
}

// Builds or rebuilds the number area of a line. A positive n is shown; 0 or a negative n makes an
// invisible placeholder that still has a font, extents and a position. The steps depend on each
// other: the font needs the string, the extents need the font, and the position needs the width
// and the side. The text area has to be in the tree already, as the side is read from its page and
// column.
void makeLineNumberArea(TextArea* text, LineArea* line, int32_t n)
{
    if (!text || !line)
        return;
    FObject* fo = line->getGeneratedBy();
    if (!fo)
        return;
    auto property = [fo](KvNameEnum name) { return fo->getPropertyValue(FPName(name)); };

    // 1. The text: the prefix and the formatted number, or an invisible placeholder.
    UnicodeString string;
    if (n > 0) {
        const LineNumberParams* params = paramsOf(line);
        Area* page = line->getContainingPage();
        FObject* sequence = page ? page->getGeneratedBy() : nullptr;
        if (params && page) {
            UnicodeString format = params->formatText.isEmpty() ? UnicodeString(u"1") : params->formatText;
            KvNameEnum letterValue = KN_auto;
            UnicodeString separator;
            int32_t groupingSize = 0;
            // Letter value and grouping come from the FO that generated the page, not from the
            // line's FO. Without one the number is formatted with no separator, a grouping size of
            // 0 and automatic letter value.
            if (sequence) {
                const KvValue letter = sequence->getPropertyValue(FPName(KN_letter_value));
                if (letter.isName())
                    letterValue = static_cast<KvNameEnum>(letter.getNameValue().getCode());
                separator = sequence->getPropertyValue(FPName(KN_grouping_separator)).getStringValue();
                groupingSize = sequence->getPropertyValue(FPName(KN_grouping_size)).getIntegerValue();
            }
            const UnicodeString number =
                Formatter::formatNumber(n, format, separator, groupingSize, DroCommon::DRLang(), letterValue);
            if (!number.isEmpty())
                string = params->prefixText + number;
        }
    }
    // The dot gives the placeholder something to measure. If a positive n could not be formatted
    // it becomes 0, so the record does not claim a number that is not shown; a negative n is kept.
    if (string.isEmpty()) {
        string = u".";
        if (n > 0)
            n = 0;
    }

    // 2. The record.
    LineNumberRecord* record = text->makeLineNumberRecord();
    record->number = n;

    // 3. The font.
    // Without a family of its own the number is set in the line's font.
    UnicodeString family;
    // The walk only finds out whether the family was given on the line's FO or an ancestor. The
    // value itself is then read through the line's FO.
    for (KvNode* n = fo; n; n = n->getParentNode()) {
        auto* ancestor = kvCast<FObject>(n);
        if (ancestor && ancestor->hasPropertyAttribute(FPName(KN_line_number_font_family))) {
            family = property(KN_line_number_font_family).toString();
            break;
        }
    }
    KvLength size = property(KN_line_number_font_size).getLengthValue();
    if (size.isNaN() || size <= 0.0f)
        size = fo->getFontSize();
    KvName style = property(KN_line_number_font_style).getNameValue();
    if (style.isNull())
        style = KvName(KN_normal);
    int32_t weight = property(KN_line_number_font_weight).getIntegerValue();
    if (weight <= 0)
        weight = 400;
    KvScript script;
    DroCommon::DRLang language;
    UChar32 ch = 0xFFFF;
    DroText::DRTextSplitter splitter;
    splitter.setString(string);
    splitter.setScriptLang(KvScript(), DroCommon::DRLang(), fo->getLanguage());
    // The first run with a script other than common decides script, language and sample character.
    // For a prefix of Latin letters that is the prefix; for plain digits the loop ends without a
    // choice.
    for (int32_t runs = 0; runs < kMaxLineNumberChainWalk && splitter.splitText(); ++runs) {
        const UnicodeString run = splitter.getSplitString();
        if (run.isEmpty())
            break;
        language = splitter.getLang();
        if (splitter.getScript().getCode() != KvScript::kCommon) {
            script = splitter.getScript();
            ch = run.char32At(0);
            break;
        }
    }
    if (script.getCode() == KvScript().getCode() || script.getCode() == KvScript::kCommon) {
        // Digits and a dot belong to no script: the number takes the font the line's text has.
        for (Area* child = line->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
            auto* other = kvCast<TextArea>(child);
            if (other && other != text && !other->isLineNumberArea() && other->getFont(false)) {
                script = other->getScript();
                break;
            }
        }
    }
    DroFont::DRFont* font = nullptr;
    // The font manager is asked only when a family was given. If it is not available or finds
    // nothing, the line's FO supplies the font for the same script, language and character.
    DRSettings* settings = family.isEmpty() ? nullptr : fo->getSettings();
    if (settings && settings->getFontManager())
        font = settings->getFontManager()->selectFontEx(family, line->getWritingMode().getCode(), script, language,
                                                        ch, DroFont::kSelectNormal, weight, style);
    if (!font)
        font = fo->getFont(script.getCode(), language, false, ch, 0);
    text->setScript(script);
    text->setTextFont(string, font, size);
    text->setWritingMode(line->getWritingMode());

    // 4. Colours: a placeholder is never seen.
    KvColor background = KvColor::getTransparent();
    // Number colour, decoration and background apply only to a shown number. The background trait
    // is set in both cases, so an area that turns into a placeholder does not keep an old
    // background.
    if (n > 0) {
        const KvColor color = property(KN_line_number_color).getColorValue();
        text->setColorTrait(color.isValid() ? color : line->getColor());
        text->initTextDecoration(FPName(KN_line_number_text_decoration), nullptr, fo);
        const KvColor given = property(KN_line_number_background_color).getColorValue();
        if (given.isValid())
            background = given;
    } else {
        text->setColorTrait(KvColor::getTransparent());
    }
    text->setTrait(FPName(KN_background_color), KvValue(background));

    // 5. Extents.
    text->setTextWidthRange();
    const float altitude = font ? font->getAltitude(size) : 0.0f;
    const float depth = font ? font->getDepth(size) : 0.0f;
    text->setBPDimRange(DRLengthRange(KvLength(altitude + depth)));
    text->setBaselineAfter(KvLength(depth));

    // 6. The side.
    record->position = property(KN_line_number_position).getNameValue();
    const bool endSide = isEndSide(text, record->position);
    text->setTextFlag(TextArea::kTextLineNumberEndSide, endSide);

    // 7. The box the number is aligned in.
    float p = text->getIPDimRange().getLength();
    if (std::isnan(p))
        p = 0.0f;
    const KvValue widthValue = property(KN_line_number_width);
    const KvLength box = widthValue.isLength() ? widthValue.getLengthValue() : KvLength(0.0f);
    if (!box.isNaN() && box > 0.001f) {
        const float b = box;
        KvName align = property(KN_line_number_text_align).getNameValue();
        if (align == KN_inside)
            align = KvName(endSide ? KN_end : KN_start);
        else if (align == KN_outside)
            align = KvName(endSide ? KN_start : KN_end);
        // For a number 10 wide in a box of 30 at the start side, alignment start gives p = 30,
        // center 20, and end keeps 10, next to the text.
        if (align == KN_center)
            p += (b - p) / 2.0f;
        else if ((align == KN_end || align == KN_right) && endSide)
            p = b;
        else if ((align == KN_start || align == KN_left) && !endSide)
            p = b;
    }

    // 8. The position outside the parent's border edge on that side.
    const DRSide side = endSide ? DRSide::END : DRSide::START;
    // Padding and border of the line's parent are added so that the number clears the border edge.
    // With p = 10, an offset of 6 and 2 for padding and border, the position is -18.
    const Area* parent = line->getParentArea();
    const float d = parent ? float(parent->getPadding(side)) + float(parent->getBorderWidth(side)) : 0.0f;
    KvLength offset = property(KN_line_number_offset).getLengthValue();
    if (offset.isNaN())
        offset = KvLength(0.0f);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The opposite side is set to NaN, so that a number that changes sides when it is made again
    // is not held by its former position.
    text->setPosition(endSide ? DRSide::START : DRSide::END, KvLength(nan));
    text->setPosition(side, KvLength(-d - (p + float(offset))));

    // 9. Block-direction alignment against the line.
    KvName displayAlign = property(KN_line_number_display_align).getNameValue();
    if (displayAlign.isNull() || displayAlign == KN_auto)
        displayAlign = KvName(text->isVerticalText() ? KN_center : KN_after);
    const float room = float(line->getBPDimRange().getLength()) - float(text->getBPDimRange().getLength());
    float shift = 0.0f;
    if (!std::isnan(room)) {
        if (displayAlign == KN_before)
            shift = room;
        else if (displayAlign == KN_center)
            shift = room / 2.0f;
    }
    text->setBaselineOffset(KvLength(shift));
}

// Adds an entry at the end, or earlier for a repeated table header. In the header case the last
// entry stays as it is. A text area needs its record before it comes here, since the link to the
// next entry is stored in that record.
void LineNumberChain::append(Area* entry)
{
    if (!entry)
        return;
    if (!first) {
        first = entry;
        last = entry;
        return;
    }
    if (Area* p = repeatedHeaderPlace(entry, first.get(), last.get())) {
        insertRepeatedHeader(entry, p, first);
        return;
    }
    last->setNextNumberArea(entry);
    last = entry;
}

// Puts a finished number area into the chain of its flow. The area has to be in the tree, because
// the flow is found through its ancestors, and needs the record from makeLineNumberArea to carry
// the link.
void linkLineNumberArea(TextArea* text)
{
    FlowReferenceArea* flow = numberingFlowOf(text);
    if (!flow)
        return;
    flow->makeLineNumberChain()->append(text);
    text->setFlag2(Area::kFlag2LineNumberArea, true);
    propagateLineNumberChain(flow);
}

// Makes each outer numbering flow hold the inner one as an entry, so that a walk of the outer
// chain reaches the nested lines in order. It goes outwards until there is no further flow.
void propagateLineNumberChain(Area* flowArea)
{
    Area* inner = flowArea;
    for (int32_t depth = 0; inner && depth < kMaxLineNumberChainWalk; ++depth) {
        FlowReferenceArea* outer = numberingFlowOf(inner);
        if (!outer || outer == inner)
            return;
        LineNumberChain* chain = outer->makeLineNumberChain();
        // Further lines of the same nested flow come here again. When the flow is already the last
        // entry outside, nothing is added and the levels further out are left alone.
        if (chain->last.get() == inner)
            return;
        chain->append(inner);
        inner = outer;
    }
}

LineNumberRecord* TextArea::makeLineNumberRecord()
{
    if (!m_lineNumberRecord)
        m_lineNumberRecord = std::make_unique<LineNumberRecord>();
    return m_lineNumberRecord.get();
}

// Zero means no number is shown by the interval or no record exists; a negative value is the
// number of a hidden line.
int32_t TextArea::getLineNumber() const
{
    return m_lineNumberRecord ? m_lineNumberRecord->number : 0;
}

// Takes the area out of its chain by cutting the link and sets a number for later. The shown text
// is not touched: a number other than 0 only asks the next walk to make it again.
void TextArea::clearLineNumber(int32_t n)
{
    if (!m_lineNumberRecord)
        return;
    m_lineNumberRecord->next = nullptr;
    m_lineNumberRecord->number = n;
    m_lineNumberRecord->needsRemake = n != 0;
}

Area* TextArea::getNextNumberArea() const
{
    return m_lineNumberRecord ? m_lineNumberRecord->next.get() : nullptr;
}

// Without a record the link is dropped silently.
void TextArea::setNextNumberArea(Area* next)
{
    if (m_lineNumberRecord)
        m_lineNumberRecord->next = next;
}

// Called on the first entry of a chain, this walks the whole chain: it renumbers where asked or
// where a reset applies, makes numbers again whose side or value changed, drops entries without a
// flow, and moves entries whose lines went to another flow area.
void TextArea::remakeLineNumberArea(bool renumber)
{
    LineNumberParams* params = paramsOf(this);
    FlowReferenceArea* flow = numberingFlowOf(this);
    if (!params || !flow || !m_lineNumberRecord)
        return;
    KvPtr<Area> holdFlow(flow);
    Area* page = pageReferenceOf(flow);
    Area* previous = flow->getPreviousContinued();
    // The page number is set only when the flow continues one from a different page. A
    // continuation in the next column of the same page gives 0, so a reset by page does not
    // restart the count there.
    const int32_t pageNumber =
        (previous && kvCast<FlowReferenceArea>(previous) && pageReferenceOf(previous) != page && page)
            ? page->getPageNumber()
            : 0;

    // A reset restarts the count for this flow area.
    bool reset = false;
    switch (static_cast<KvNameEnum>(params->resetMode.getCode())) {
    case KN_column:
        reset = true;
        break;
    case KN_page:
        reset = pageNumber != 0;
        break;
    case KN_even_page:
        reset = pageNumber % 2 != 0;
        break;
    case KN_odd_page:
        reset = pageNumber != 0 && pageNumber % 2 == 0;
        break;
    default:
        break;
    }
    // A reset always renumbers, but it only ever lowers the counter.
    if (reset) {
        renumber = true;
        if (params->counter > params->initialValue)
            params->counter = params->initialValue;
    }

    // The side is worked out once, from this first entry, and the result holds for the whole walk.
    // A number with position outside made at the end side on page 5 has changed sides when its
    // flow is now on page 6.
    const bool endSide = hasTextFlag(kTextLineNumberEndSide);
    bool sideChanged = false;
    const KvName position = m_lineNumberRecord->position;
    if (position == KN_alternate) {
        const int32_t count = getColumnCount();
        sideChanged = endSide != (count >= 2 && getColumnNumber() == count);
    } else if (position == KN_inside) {
        sideChanged = endSide != (getPageNumber() % 2 == 0);
    } else if (position == KN_outside) {
        sideChanged = endSide != (getPageNumber() % 2 != 0);
    }

    // Entries are held by counted pointers because the walk cuts the links that otherwise refer to
    // them.
    LineNumberChain* chain = flow->makeLineNumberChain();
    KvPtr<Area> entry(this);
    KvPtr<Area> current;
    for (int32_t steps = 0; entry && steps < kMaxLineNumberChainWalk; ++steps) {
        auto* text = kvCast<TextArea>(entry.get());
        if (!text) {
            // A nested flow area: its own chain first, then on past it.
            entry->remakeLineNumberArea(renumber);
            current = entry;
            entry = entry->getNextNumberArea();
            continue;
        }
        FlowReferenceArea* owner = numberingFlowOf(text);
        if (!owner) {
            // No longer in a flow: it leaves the chain.
            KvPtr<Area> next(text->getNextNumberArea());
            // The next entry is fetched before the link is cleared, as it could not be reached
            // afterwards.
            text->setNextNumberArea(nullptr);
            if (current)
                current->setNextNumberArea(next.get());
            else
                chain->first = next;
            entry = next;
            continue;
        }
        // The first entry whose flow differs marks the split: it and everything behind it leave
        // this chain, which now ends at the entry before.
        if (owner != flow && current) {
            // The rest moved on with its lines: it goes to the chain of the flow area now
            // holding them.
            KvPtr<FlowReferenceArea> holdOwner(owner);
            chain->last = current;
            current->setNextNumberArea(nullptr);
            // The moved lines start a new column, or a new page if the owner is on another one.
            // With the matching reset mode they are counted again from the initial value.
            if (params->resetMode == KN_column ||
                (params->resetMode == KN_page && pageReferenceOf(owner) != page)) {
                renumber = true;
                if (params->counter > params->initialValue)
                    params->counter = params->initialValue;
            }
            LineNumberChain* other = owner->makeLineNumberChain();
            if (!other->first)
                other->first = entry;
            else
                other->last->setNextNumberArea(entry.get());
            KvPtr<Area> moved = entry;
            KvPtr<Area> final = entry;
            // This walk goes to the real end of the moved part, since the owner's chain needs its
            // last entry. Text areas are made again even without renumbering, because their page
            // or column may differ; nested flow areas are only passed over.
            for (int32_t more = 0; moved && more < kMaxLineNumberChainWalk; ++more) {
                if (auto* t = kvCast<TextArea>(moved.get()); t && t->getLineNumberRecord()) {
                    if (renumber)
                        renumberEntry(t, *params);
                    else
                        remakeEntry(t, t->getLineNumberRecord()->number);
                }
                final = moved;
                moved = moved->getNextNumberArea();
            }
            other->last = final;
            // This chain's end was already set at the split, so the assignment after the loop must
            // not run again.
            current = nullptr;
            break;
        }
        LineNumberRecord* record = text->getLineNumberRecord();
        // The link sits in the record, so without one there is no way on.
        if (!record)
            break;
        if (renumber)
            renumberEntry(text, *params);
        else if (sideChanged || record->needsRemake)
            remakeEntry(text, record->number);
        current = entry;
        entry = text->getNextNumberArea();
    }
    if (current)
        chain->last = current;
    // With a reset by column, the counter is put back after each flow area, so that lines made
    // next begin at the initial value again.
    if (params->resetMode == KN_column && params->counter > params->initialValue)
        params->counter = params->initialValue;
}

// Starts the walk without asking for renumbering; the walk may still decide on it through a reset.
// The first entry is held because the walk can replace it in the chain.
void FlowReferenceArea::remakeLineNumberAreas()
{
    if (m_lineNumberChain && m_lineNumberChain->first) {
        KvPtr<Area> first = m_lineNumberChain->first;
        first->remakeLineNumberArea(false);
    }
}

// Reached from the walk of an outer chain, whose choice to renumber is passed down to the nested
// lines.
void FlowReferenceArea::remakeLineNumberArea(bool renumber)
{
    if (m_lineNumberChain && m_lineNumberChain->first) {
        KvPtr<Area> first = m_lineNumberChain->first;
        first->remakeLineNumberArea(renumber);
    }
}

// A flow area answers with the number of its first entry, which may in turn be a nested flow area.
int32_t FlowReferenceArea::getLineNumber() const
{
    return m_lineNumberChain && m_lineNumberChain->first ? m_lineNumberChain->first->getLineNumber() : 0;
}

// The number passed in has no use here. The chain object stays, but loses its entries and its link
// in the outer chain.
void FlowReferenceArea::clearLineNumber(int32_t)
{
    if (m_lineNumberChain) {
        m_lineNumberChain->next = nullptr;
        m_lineNumberChain->first = nullptr;
        m_lineNumberChain->last = nullptr;
    }
}

// The chain object has two roles: first and last describe the entries inside this flow, while next
// links this flow to the entry after it in the outer chain.
Area* FlowReferenceArea::getNextNumberArea() const
{
    return m_lineNumberChain ? m_lineNumberChain->next.get() : nullptr;
}

void FlowReferenceArea::setNextNumberArea(Area* next)
{
    makeLineNumberChain()->next = next;
}

// Cuts the chain at the first entry inside the container. Everything behind that entry goes too,
// even if it lies outside the container; a null container empties the chain. False means nothing
// was removed, and newLast then stays null.
bool FlowReferenceArea::unlinkNumberedLinesIn(Area* container, bool keepCounter, Area** newLast)
{
    if (newLast)
        *newLast = nullptr;
    if (!m_lineNumberChain || !m_lineNumberChain->first)
        return false;
    KvPtr<Area> removed;
    Area* predecessor = nullptr;
    if (container) {
        Area* before = nullptr;
        Area* entry = m_lineNumberChain->first.get();
        for (int32_t steps = 0; entry && steps < kMaxLineNumberChainWalk; ++steps) {
            if (isInside(entry, container))
                break;
            before = entry;
            entry = entry->getNextNumberArea();
        }
        // The loop can also end at its step limit, so the entry is tested once more before
        // anything is cut.
        if (!entry || !isInside(entry, container))
            return false;
        removed = entry;
        predecessor = before;
    } else {
        removed = m_lineNumberChain->first;
    }
    if (predecessor) {
        // The predecessor keeps its number: only the link to what goes is cut.
        predecessor->setNextNumberArea(nullptr);
        m_lineNumberChain->last = predecessor;
    } else {
        m_lineNumberChain->first = nullptr;
        m_lineNumberChain->last = nullptr;
    }
    if (newLast)
        *newLast = predecessor;
    if (!keepCounter) {
        // The removed lines give their counts back.
        LineNumberParams* params = paramsOf(this);
        // The counted pointer still holds the first removed entry after the cut, so its count can
        // be read. If that line had count 12 and the counter stands at 15, the counter returns to
        // 12. The count is used, not the number, which may be 0 or negative.
        const int32_t count = countOf(removed.get());
        if (params && count > 0 && params->counter > count)
            params->counter = count;
    }
    return true;
}

bool unlinkNumberedLines(Area* container, bool keepCounter, Area** newLast)
{
    if (newLast)
        *newLast = nullptr;
    FlowReferenceArea* flow = container ? numberingFlowOf(container) : nullptr;
    if (!flow) {
        // A numbering flow area removed itself: its own chain goes with it.
        return false;
    }
    // The container's flow is tried first, then the one it continues, since the lines may still be
    // in the chain of the earlier area. The search goes back one continuation only.
    if (flow->unlinkNumberedLinesIn(container, keepCounter, newLast))
        return true;
    auto* previous = kvCast<FlowReferenceArea>(flow->getPreviousContinued());
    return previous && previous->unlinkNumberedLinesIn(container, keepCounter, newLast);
}

} // namespace DroEngine
