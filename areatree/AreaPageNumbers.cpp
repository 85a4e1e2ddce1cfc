// Page numbers of areas by kind, formatted by the traits of the area's page; page titles and
// footnote numbers.
#include <map>
#include <vector>

#include "Area.h"
#include "Formatter.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/FObject.h"
#include "fotree/QVRObjects.h"
#include "types/DRLang.h"

namespace DroEngine {

namespace {

using Type = Area::PageNumberType;

UnicodeString traitText(const Area* page, FPName name)
{
    const KvValue value = page->getTrait(name);
    return value.isNull() ? UnicodeString() : value.getStringValue();
}

UnicodeString formatOnPage(const Area* page, int64_t n, const UnicodeString& format)
{
    const KvValue letter = page->getTrait(FPName(KN_letter_value));
    const KvName letterValue = letter.isName() ? letter.getNameValue() : KvName(KN_auto);
    return Formatter::formatNumber(n, format, traitText(page, FPName(KN_grouping_separator)),
                                   page->getTrait(FPName(KN_grouping_size)).getIntegerValue(), DroCommon::DRLang(),
                                   static_cast<KvNameEnum>(letterValue.getCode()));
}

// An offset k moves the number back by k - 1 (positive) or on by -k (negative).
int32_t applyOffset(int32_t n, int32_t offset)
{
    // With n = 7, an offset of 3 gives 5 and one of -2 gives 9. Offsets 0 and 1 both leave n
    // alone.
    if (offset < 0)
        return n - offset;
    if (offset > 0)
        return n + 1 - offset;
    return n;
}

} // namespace

// Folds a running column number back into 1..count: with two columns, column 5 becomes ((5 - 1) %
// 2) + 1 = 1 and column 4 becomes 2. Zero stays zero. A count of zero or less returns the column
// unfolded, which also keeps the modulo from dividing by zero.
int32_t Area::columnNumberInPage(int32_t column, int32_t count) noexcept
{
    if (column == 0)
        return 0;
    if (count <= 0)
        return column;
    return ((column - 1) % count) + 1;
}

// Kinds without a case, such as kNone, kNoColumn and kGiven, come out as 0. Asking for kFootnote
// is not a plain read: it goes to getFootnoteNumber, which can advance the footnote counter.
int32_t Area::getPageNumber(PageNumberType type) const
{
    switch (type) {
    case Type::kPage:
        return getPageNumber();
    case Type::kAbsolutePage:
        return getAbsPageNumber();
    case Type::kShiftedPage:
        return getPageNumber() + 500;
    case Type::kColumn:
        return columnNumberInPage(getColumnNumber(), getColumnCount());
    case Type::kFootnote:
        return getFootnoteNumber();
    default:
        return 0;
    }
}

int32_t Area::getNumberType(KvName kind) noexcept
{
    if (kind == KN_column)
        return 2;
    if (kind == KN_page_and_column)
        return 3;
    return 1;
}

int32_t Area::getUnformattedPageNumber(PageNumberType type) const
{
    if (type == Type::kNone)
        return getPageNumber(type);
    return getContainingPage() ? getPageNumber(type) : 0;
}

UnicodeString Area::getFormattedPageNumber(UnicodeString* prefix, int32_t* number, PageNumberType type,
                                           int32_t offset) const
{
    const Area* page = getContainingPage();
    // Without a page there are no traits to format by. The prefix is cleared, but *number keeps
    // whatever the caller had in it.
    if (!page) {
        if (prefix)
            prefix->remove();
        return UnicodeString();
    }
    int32_t n = 0;
    FPName format(KN_format);
    FPName prefixTrait(KN_page_number_prefix);
    bool emptyFormat = false;
    switch (type) {
    case Type::kGiven:
        n = offset;
        break;
    case Type::kColumn:
    case Type::kNoColumn:
        n = getPageNumber(type);
        format = FPName(KN_column_number_format);
        break;
    case Type::kGivenLine:
        n = offset;
        format = FPName(KN_line_number_format);
        prefixTrait = FPName(KN_line_number_prefix);
        break;
    case Type::kFootnote:
        n = getPageNumber(type);
        format = FPName(KN_footnote_number_format);
        break;
    default:
        n = getPageNumber(type);
        if (type != Type::kNone) {
            n = applyOffset(n, offset);
            // An offset that pulls the number below zero is held at 0: page 1 with offset 5 gives
            // 1 + 1 - 5 = -3, then 0. Negative offsets only add, so they skip the clamp.
            if (offset >= 0 && n < 0)
                n = 0;
        }
        emptyFormat = type == Type::kShiftedPage;
        break;
    }
    if (number)
        *number = n;
    if (prefix)
        *prefix = traitText(page, prefixTrait);
    return formatOnPage(page, n, emptyFormat ? UnicodeString() : traitText(page, format));
}

// The viewport is itself the page, so the traits come from this area and no containing page is
// looked up. The offset, the page format and the page prefix apply whatever the type, and the
// result is not clamped at 0.
UnicodeString PageViewportArea::getFormattedPageNumber(UnicodeString* prefix, int32_t* number, PageNumberType type,
                                                       int32_t offset) const
{
    const int32_t n = applyOffset(getPageNumber(type), offset);
    if (number)
        *number = n;
    if (prefix)
        *prefix = traitText(this, FPName(KN_page_number_prefix));
    return formatOnPage(this, n, traitText(this, FPName(KN_format)));
}

// Climbs parent by parent until a PageViewportArea answers from its title attribute; a chain that
// ends without one gives empty text.
UnicodeString Area::getPageTitle() const
{
    const Area* parent = getParentArea();
    return parent ? parent->getPageTitle() : UnicodeString();
}

UnicodeString PageViewportArea::getPageTitle() const
{
    const KvValue title = getAttribute(KvName(KN_title));
    return title.isNull() ? UnicodeString() : title.getStringValue();
}

namespace {

// The text a footnote is known by while its citations are renumbered: the text of its areas,
// its number (or a citation of it) counting once.
UnicodeString citationText(const Area* note)
{
    UnicodeString text;
    bool citationSeen = false;
    std::vector<const Area*> stack{note};
    while (!stack.empty()) {
        const Area* a = stack.back();
        stack.pop_back();
        if (a->isTextArea()) {
            const FObject* fo = a->getGeneratedBy();
            // A number in the body repeats the citation's number: it counts as a citation.
            if (fo && (fo->getFOName() == KN_footnote_number_citation || fo->getFOName() == KN_footnote_number)) {
                // U+0007 stands in for the number because this text is the key for finding that
                // number and must not change with it. A citation "3", a body number "3" and the
                // text "See A" yield U+0007 followed by "See A".
                if (!citationSeen)
                    text += char16_t(0x0007);
                citationSeen = true;
            } else {
                text += a->getActualText();
            }
        }
        for (const Area* c = a->getLastChildArea(); c; c = c->getPreviousSiblingArea())
            stack.push_back(c);
    }
    if (getFootnoteStackOption(note) == KN_inline)
        text.findAndReplace(UnicodeString(u' '), UnicodeString());
    return text;
}

// Equal footnote texts share one number when the footnote merges them.
int32_t numberFromCitationTable(FootnoteReferenceArea& table, const Area* note, QVROFootnoteNumber* fo, bool reset,
                                int32_t& counter, int32_t initial)
{
    std::map<UnicodeString, int32_t>& numbers = table.getNumberMap();
    const UnicodeString text = citationText(note);
    const bool entered = numbers.emplace(text, counter + 1).second;
    if (reset) {
        // A reset forgets the numbers given so far, including the entry just made above, and
        // starts again with this note at the initial number.
        numbers.clear();
        fo->setNumberAssigned(false);
        counter = initial;
        numbers[text] = initial;
        return counter;
    }
    FObject* body = note->getGeneratedBy();
    const bool merging = body && body->getPropertyValue(FPName(KN_suppress_duplicate_footnote), const_cast<Area*>(note)).isTrue();
    // With the counter at 4, a new text gets 5. When the same text returns, a merging footnote
    // gets 5 again and leaves the counter alone, while one that does not merge gets 6 and its
    // entry moves to 6.
    if (entered || !merging) {
        numbers[text] = counter + 1;
        fo->setNumberAssigned(false);
        return ++counter;
    }
    fo->setNumberAssigned(true);
    return numbers[text];
}

} // namespace

// Works from the numbering state in the context and updates it on the way, so the result depends
// on the order of calls. Lead numbers and reformatting return before that state is touched.
int32_t Area::getFootnoteNumber() const
{
    auto* fo = kvCast<QVROFootnoteNumber>(getGeneratedBy());
    FContext* context = fo ? fo->getFContext() : nullptr;
    if (!context)
        return 0;
    if (const QVROFootnoteNumber* lead = fo->getLeadNumber())
        return lead->getAssignedNumber();
    if (context->isReformatting())
        return fo->getAssignedNumber();
    const int32_t page = getPageNumber();
    const int32_t column = getColumnNumber();
    FContext::NoteState& notes = context->notes;
    FContext::NumberingState& numbering = context->numbering;
    const int32_t assigned = notes.footnoteNumberText.isEmpty() ? fo->getAssignedNumber() : 0;
    const int32_t lastPage = numbering.lastNumberedPage;
    const KvName mode = notes.footnoteResetMode;
    bool reset = false;
    // The test lastPage < page - 1 catches a page passed over: in even-page mode, going from page
    // 3 to 5 skips page 4 and resets, while 4 to 5 does not. In column mode, a change of column on
    // the same page resets only when the FO already holds a number.
    if (mode == KN_column)
        reset = lastPage != page || (assigned != 0 && numbering.lastNumberedColumn != column);
    else if (mode == KN_even_page)
        reset = (lastPage != page && (page & 1) == 0) || lastPage < page - 1;
    else if (mode == KN_odd_page)
        reset = (lastPage != page && (page & 1) != 0) || lastPage < page - 1;
    else if (mode == KN_page)
        reset = lastPage != page;
    // Written only after reset is worked out, since that compares with the previous footnote, and
    // before the returns below, so that the next call compares with this one.
    numbering.lastNumberedArea = const_cast<Area*>(this);
    numbering.lastNumberedPage = page;
    numbering.lastNumberedColumn = column;
    int32_t& counter = numbering.footnoteCounter;
    auto* table = kvCast<FootnoteReferenceArea>(notes.footnoteCitationArea);
    if (Area* cited = table ? table->getRenumberedFootnote() : nullptr)
        return numberFromCitationTable(*table, cited, fo, reset, counter, notes.footnoteInitialNumber);
    if (reset) {
        fo->setNumberAssigned(false);
        counter = notes.footnoteInitialNumber;
        return counter;
    }
    if (assigned == 0) {
        fo->setNumberAssigned(false);
        return ++counter;
    }
    // A stored number ahead of the counter is not kept: with the counter at 2 and 5 stored, the
    // result is 3, or 2 when the FO is marked as assigned.
    if (counter < assigned)
        return fo->isNumberAssigned() ? counter : ++counter;
    // The counter is at or past the stored number here. Pulling it back, say from 7 to 5, makes
    // the next new footnote 6; holdFootnoteCounter or the assigned mark prevents that.
    if (!fo->isNumberAssigned() && !notes.holdFootnoteCounter)
        counter = assigned;
    return assigned;
}

} // namespace DroEngine
