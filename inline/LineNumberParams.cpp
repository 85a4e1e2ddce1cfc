/*
 * Fills the line numbering settings from the properties of a page sequence. A count that is
 * missing, not a plain number or not positive leaves the value already held, as does an unlisted
 * reset mode, so settings carry over when the same object is read again. The format and prefix
 * texts are overwritten on each read.
 */
#include "areatree/LineNumberParams.h"

#include "common/KvValue.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// A positive integer of the property, else 0 (auto or anything that is not a count).
int32_t positiveCount(FObject* fo, KvNameEnum name)
{
    const KvValue value = fo->getPropertyValue(FPName(name));
    if (!value.isPlainNumber())
        return 0;
    const int32_t n = value.getIntegerValue();
    return n > 0 ? n : 0;
}

} // namespace

void LineNumberParams::read(FObject* pageSequence)
{
    if (!pageSequence)
        return;
    if (const int32_t initial = positiveCount(pageSequence, KN_line_number_initial)) {
        counter = initial;
        initialValue = initial;
    }
    if (const int32_t first = positiveCount(pageSequence, KN_line_number_start))
        start = first;
    if (const int32_t every = positiveCount(pageSequence, KN_line_number_interval))
        interval = every;
    const KvValue reset = pageSequence->getPropertyValue(FPName(KN_line_number_reset));
    if (reset.isName()) {
        const KvName mode = reset.getNameValue();
        if (mode == KN_column || mode == KN_even_page || mode == KN_none || mode == KN_odd_page || mode == KN_page)
            resetMode = mode;
    }
    // Without an initial value of its own the sequence counts on from the old counter, unless a
    // reset mode is set: then a counter of 9 with initial value 1 goes back to 1.
    if (resetMode != KN_none && counter > initialValue)
        counter = initialValue;
    formatText = pageSequence->getPropertyValue(FPName(KN_line_number_format)).getStringValue();
    prefixText = pageSequence->getPropertyValue(FPName(KN_line_number_prefix)).getStringValue();
}

} // namespace DroEngine
