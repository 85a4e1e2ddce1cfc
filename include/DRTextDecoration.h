// The text-decoration part of a text area. XSL text decoration is not inherited like other
// properties: each FO adds or cancels underline, overline, line-through and blink for what
// lies inside it. initTextDecoration resolves that once per text area and writes the score
// traits, which renderers read through the getters.
#pragma once

#include "common/KvColor.h"
#include "common/KvName.h"
#include "common/KvValue.h"
#include "properties/FPName.h"

namespace DroEngine {

class FObject;

class DRTextDecoration {
public:
    bool getUnderlineScore() const;
    bool getOverlineScore() const;
    bool getThroughScore() const;
    bool getBlink() const;
    KvColor getUnderlineScoreColor() const;
    KvColor getOverlineScoreColor() const;
    KvColor getThroughScoreColor() const;
    // solid when the trait is empty.
    KvName getUnderlineScoreStyle() const;
    KvName getOverlineScoreStyle() const;
    KvName getThroughScoreStyle() const;
    // As stored: a length or a keyword such as auto.
    KvValue getUnderlineScoreWidth() const;
    KvValue getOverlineScoreWidth() const;
    KvValue getThroughScoreWidth() const;
    KvValue getUnderlineScorePosition() const;

protected:
    DRTextDecoration() = default;
    ~DRTextDecoration() = default;

    // Walks from start (the area's generating FO when null) out through the FOs around it:
    // the innermost FO that sets or cancels a decoration decides it. Marker content continues
    // where it is retrieved; the walk ends after an out-of-line FO (a float or footnote) so
    // that decorations outside it stay out. color, when given, replaces every FO's line
    // colour (line-number areas pass their own).
    void initTextDecoration(FPName decorationProperty, const KvColor* color, FObject* start);
};

} // namespace DroEngine
