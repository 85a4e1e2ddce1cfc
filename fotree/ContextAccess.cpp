#include "fotree/ContextAccess.h"

#include <unicode/uchar.h>

#include "formatter/FContext.h"
#include "fotree/FObject.h"

namespace DroEngine {

// The context does not yet keep a bidi manager, a current line, text areas or a walk that
// can be put back; until it does, these answer as a context that holds none of them.

DroText::DRBidiManager* contextBidiManager(const FObject*)
{
    return nullptr;
}

bool setContextBidiManager(const FObject*, DroText::DRBidiManager*)
{
    return false;
}

LineStartState contextLineStartState(const FObject*)
{
    return LineStartState();
}

UChar32 contextPrecedingChar(const FObject*)
{
    return U_SENTINEL;
}

bool contextIsReformatting(const FObject* fo)
{
    const FContext* context = fo ? fo->getFContext() : nullptr;
    return context && context->isReformatting();
}

void contextMakeTextAreas(FObject*, const UnicodeString&) {}

Area* contextBeginArea(FObject*, KvName)
{
    return nullptr;
}

void contextEndAreaOf(FObject*) {}

void contextRewalkTo(FObject*) {}

} // namespace DroEngine
