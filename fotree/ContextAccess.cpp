/*
 * Lets FO code use the formatting context without holding it: each function finds the context
 * through fo and answers a neutral default, or does nothing, when there is none. Besides reading
 * line state and opening or closing areas, it can repeat part of the walk: contextMarkWalk records
 * the FO before fo, and contextRewalkTo later formats again from that mark towards fo.
 */
#include "fotree/ContextAccess.h"

#include <unicode/uchar.h>

#include "Area.h"
#include "common/KvChar.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "text/DRBidiManager.h"

namespace DroEngine {

namespace {

FContext* contextOf(const FObject* fo)
{
    return fo ? fo->getFContext() : nullptr;
}

} // namespace

DroText::DRBidiManager* contextBidiManager(const FObject* fo)
{
    FContext* context = contextOf(fo);
    return context ? context->getBidiManager() : nullptr;
}

bool setContextBidiManager(const FObject* fo, DroText::DRBidiManager* manager)
{
    FContext* context = contextOf(fo);
    if (!context)
        return false;
    context->setBidiManager(manager);
    return true;
}

LineStartState contextLineStartState(const FObject* fo)
{
    LineStartState state;
    FContext* context = contextOf(fo);
    const Area* line = context ? context->getCurrentLineArea() : nullptr;
    if (!line)
        return state;
    state.lineHasContent = !line->getContentAmount().isAllZero();
    state.keepLeadingSpace = !line->isFirst() && context->isReformatting() && context->lines.measuring;
    // The last text area may belong to an earlier line, whose trailing space does not count here.
    if (const Area* last = context->getLastTextArea(); last && last->isDescendantOf(line)) {
        const UnicodeString text = last->getText();
        state.followsSpace = !text.isEmpty() && text.charAt(text.length() - 1) == u' ';
    }
    return state;
}

UChar32 contextPrecedingChar(const FObject* fo)
{
    FContext* context = contextOf(fo);
    const Area* last = context ? context->getLastTextArea() : nullptr;
    const Area* line = context ? context->getCurrentLineArea() : nullptr;
    // Content that follows the text on the line, such as a graphic, also means that no character
    // directly precedes.
    if (!last || !line || !last->isDescendantOf(line) || !last->isTrailingIn(line))
        return U_SENTINEL;
    // A text area keeps its characters as its content.
    UnicodeString text = last->getText();
    if (text.isEmpty())
        text = last->getInnerText();
    return text.isEmpty() ? U_SENTINEL : KvChar::last(text);
}

bool contextIsReformatting(const FObject* fo)
{
    const FContext* context = contextOf(fo);
    return context && context->isReformatting();
}

void contextMakeTextAreas(FObject* fo, const UnicodeString& text)
{
    if (FContext* context = contextOf(fo))
        context->makeTextAreas(text, nullptr);
}

Area* contextBeginArea(FObject* fo, KvName areaKind)
{
    FContext* context = contextOf(fo);
    Area* parent = context ? context->getCurrentArea() : nullptr;
    if (!parent)
        return nullptr;
    KvPtr<Area> area = FContext::createAreaFor(fo, areaKind, parent);
    return area ? context->beginArea(area.get()) : nullptr;
}

void contextEndAreaOf(FObject* fo)
{
    FContext* context = contextOf(fo);
    const Area* current = context ? context->getCurrentArea() : nullptr;
    // An area of another FO may be current by now, and ending that one would unbalance the
    // nesting.
    if (current && current->getGeneratedBy() == fo)
        context->endArea();
}

WalkMark contextMarkWalk(FObject* fo)
{
    FContext* context = contextOf(fo);
    // The mark is valid only while fo is being entered as the current FO. Otherwise it stays
    // empty, and contextRewalkTo ignores it.
    if (!context || context->getCurrentFO() != fo || context->isLeaving())
        return WalkMark();
    WalkMark mark;
    mark.fo = context->previousFO();
    // Steps the walk back; the visit must be read before nextFO steps forward again.
    mark.visit = context->getVisit();
    context->nextFO();
    // With nothing before fo, the step forward cannot be relied on to return to it, so the
    // position is set outright.
    if (!mark.fo)
        context->setCurrentFO(fo, FOVisit::kEntering);
    return mark;
}

void contextRewalkTo(FObject* fo, WalkMark mark)
{
    FContext* context = contextOf(fo);
    if (!context || !mark.fo)
        return;
    context->setNextFO(mark.fo, mark.visit);
    // Makes the marked FO current before formatting resumes.
    context->nextFO();
    while (FObject* done = context->formatNext(fo)) {
        // An FO around fo was entered without its content (an inline with no line to go
        // into): stand on fo, so that the walk goes on from there instead of running on
        // through the rest of the document inside this call.
        if (context->isLeaving() && fo->isDescendantOf(done)) {
            context->setCurrentFO(fo, FOVisit::kEntering);
            break;
        }
    }
}

} // namespace DroEngine
