// The areas of the normal flow: block-level areas (blocks, lines, lists, block viewports,
// footnotes and floats) and inline-level areas (inlines, text, leaders, inline viewports),
// all below NormalArea.
#pragma once

#include <cmath>
#include <limits>
#include <vector>
#include <memory>

#include "DRLeader.h"
#include "DRTextDecoration.h"
#include "areatree/AreaKind.h"
#include "areatree/LineNumberChain.h"
#include "common/KvScript.h"
#include "font/DRStringWithGlyphInfo.h"

namespace DroText {
class DRTextSplitter;
}

namespace DroEngine {

class AreaCursor;
class TextArea;

// The offset and the two spaces are the block offset and space-before/after of block areas,
// the start offset and space-start/end of inline areas.
class NormalArea : public Area {
    DR_DECLARE_ABSTRACT_AREA(NormalArea, Area, 0x20e76403u)

    KvName getAreaClass() const override { return KvName(KN_xsl_normal); }
    bool isStackable() const override { return true; }
    bool isNormalArea() const override { return true; }
    KvPtr<Area> clone(bool deep) const override;
    // The spaces of an area read from a file: a length that is neither NaN nor 0 becomes a
    // fixed space of the first type; any other leaves the space as it is.
    void setLoadedSpaces(KvLength before, KvLength after) noexcept;
    // Layout sets the two spaces (before and after, or start and end for inline areas).
    void setSpaces(const DRSpace& before, const DRSpace& after) noexcept;
    // Where the content rectangle starts: from the content start of the containing reference
    // area for block-level areas, from the start of the line for inline-level ones. Nested
    // areas share their ancestors' coordinate.
    const DRLengthRange& getOffset() const noexcept { return m_offset; }
    void setOffset(const DRLengthRange& offset) noexcept { m_offset = offset; }
    // The space stored at the area's before (start) or after (end) edge, for space resolution.
    DRSpace& edgeSpace(bool after) noexcept { return after ? m_spaceAfter : m_spaceBefore; }

protected:
    DRLengthRange m_offset;
    DRSpace m_spaceBefore;
    DRSpace m_spaceAfter;
};

class BlockArea : public NormalArea {
    DR_DECLARE_AREA_KIND(BlockArea, NormalArea, 0x4f4f4a3du)

    KvPtr<Area> clone(bool deep) const override;
    void setIntrusionAdjustments(float start, float end) noexcept
    {
        m_intrusionAdjustment[0] = start;
        m_intrusionAdjustment[1] = end;
    }

    bool isBlock() const override { return true; }
    // Block layout (block/BlockArea.cpp): placing in the flow when opened, stacking when
    // finished, and the geometry queries by side (absolute sides mapped first).
    void begin() override;
    void finish() override;
    DRSpace getSpace(DRSide side) const override;
    void setBlockSpace(DRSide side, const DRSpace& space) override;
    KvLength getIndent(DRSide side) const override;
    // Start or end indent (other sides change nothing): shrinking a flow to its content
    // narrows the blocks in it.
    void setIndent(DRSide side, KvLength value);
    KvLength getAllocContentOffset(DRSide side) const override;
    KvLength getPosition(DRSide side) const override;
    void setPosition(DRSide side, KvLength value) override;
    KvLength getAmountLimit(Area* arg) const override;
    // Collapses the block at the top of a region: hidden, unbreakable, 0 high, without
    // before and after edges.
    void suppressBlockEdges();
    bool hasSuppressedEdges() const noexcept { return m_edgesSuppressed; }
    KvLength getIntrusionAdjustment(DRSide side) const override
    {
        float v = m_intrusionAdjustment[side == DRSide::START ? 0 : 1];
        return KvLength(std::isnan(v) ? 0.0f : v);
    }
    // NaN while unset.
    float getStoredIntrusionAdjustment(DRSide side) const noexcept { return m_intrusionAdjustment[side == DRSide::START ? 0 : 1]; }
    // The distance clear adds before the block; it counts only while the area carries
    // kSideFloatCleared.
    float getExtraBeforeOffset() const noexcept { return m_extraBeforeOffset; }
    void setExtraBeforeOffset(float offset) noexcept { m_extraBeforeOffset = offset; }

protected:
    KvLength m_startIndent;
    KvLength m_endIndent;
    float m_intrusionAdjustment[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    float m_extraBeforeOffset = 0.0f;
    int32_t m_blockValue = 0;
    bool m_blockFlag = true; // natural width
    bool m_edgesSuppressed = false;
};

class BeforeFloatArea : public BlockArea {
    DR_DECLARE_AREA_KIND(BeforeFloatArea, BlockArea, 0x5e54d2eeu)

    KvName getAreaClass() const override { return KvName(KN_xsl_before_float); }
    // The area that marks the float's place in the flow; null for the separator.
    Area* getAnchor() const noexcept { return m_anchor.get(); }
    void setAnchor(Area* anchor) { m_anchor = anchor; }

private:
    KvPtr<Area> m_anchor;
};

class BlockAnchorArea : public BlockArea {
    DR_DECLARE_AREA_KIND(BlockAnchorArea, BlockArea, 0xc315405au)

    KvName getAreaClass() const override { return KvName(KN_xsl_anchor); }
};

class TableArea;

class BlockViewportArea : public BlockArea {
    DR_DECLARE_AREA_KIND(BlockViewportArea, BlockArea, 0xe641b5e1u)

    bool isReferenceArea() const override { return true; }
    bool isViewportArea() const override { return true; }
    // Dimensions from the FO where not already given; finishing stacks the viewport in its
    // flow area.
    void begin() override;
    void finish() override;
    // Splits the viewport where its overflowing content can break; the continuation, or
    // null when nothing was split. fo is the FO about to start inside the viewport, whose
    // breaks its columns honour. While columns are balanced, a table split inside raises its
    // column for the headers and footers its continuation repeats.
    Area* splitOverflowingContent(bool forceBreak, bool noColumnChecks, bool balancing, int32_t keepLimit,
                                  bool noAllowance, FObject* fo = nullptr);
    // The table inside cut at a break (block/BlockViewportArea.cpp).
    Area* splitTable(TableArea* table, bool forceBreak, bool balancing, int32_t keepLimit, FObject* breakAt = nullptr);
    // Dimensions not given (and fixed) are taken from the content; the end indent (or, in a
    // table-and-caption, the side the alignment asks for) takes up the rest of the width.
    void fitToContent();
    void refinish() override;
    DRLengthRange getContentAmount() const override;
    // Whether the content may break inside, and the block offset of its first break.
    bool hasBreakOpportunity() const;
    bool getFirstBreakPosition(KvLength& position) const;
    // auto, a page break type, or the balance marker: what the content asks of the next page;
    // the marker means the column content is not split here, the multi-column container
    // around it balances it.
    KvName getPendingBreakType() const noexcept { return m_breakType; }
    void setPendingBreakType(KvName type) noexcept { m_breakType = type; }
    static constexpr KvNameEnum kBalanceMarker = KN_none; // no break type is none
    bool isBalanceMarked() const noexcept { return m_breakType == KvName(kBalanceMarker); }

protected:
    KvName m_breakType{KN_auto};
};

// The FO's block- and inline-progression dimensions read into a block or inline viewport,
// where they are not given yet; bits 19 and 20 follow the lengths read.
void readViewportDimensions(Area* viewport);

class TableCaptionViewportArea : public BlockViewportArea {
    DR_DECLARE_AREA_KIND(TableCaptionViewportArea, BlockViewportArea, 0x5e148b22u)

protected:
    KvName m_captionName1;
    KvName m_captionName2;
};

// Border and padding stand on the viewport only in the separate border model.
class TableViewportArea : public BlockViewportArea {
    DR_DECLARE_AREA_KIND(TableViewportArea, BlockViewportArea, 0x9cb682d0u)

    bool isBorderSeparate() const override { return m_borderCollapse == KN_separate; }
    bool canHaveBorder() const override { return isBorderSeparate(); }
    bool canHavePadding() const override { return isBorderSeparate(); }
    bool canHaveBackground() const override { return true; }
    KvName getBorderCollapse() const noexcept { return m_borderCollapse; }
    void setBorderCollapse(KvName value) noexcept { m_borderCollapse = value; }
    // The model from the FO, then the table's dimensions (tables/TableArea.cpp); finishing
    // takes an automatic height from the table area.
    void begin() override;
    void finish() override;
    // A continuation keeps the table's border model.
    KvPtr<Area> clone(bool deep) const override;

private:
    KvName m_borderCollapse;
};

class FootnoteArea : public BlockArea {
    DR_DECLARE_AREA_KIND(FootnoteArea, BlockArea, 0x107af755u)

    // Footnote flags in the second flag word: moved to a later page or column than its
    // citation, made while a repeated table header or footer was formatted again (with its
    // companion mark), hidden as a duplicate.
    static constexpr uint32_t kFlag2Deferred = 1u << 11;
    static constexpr uint32_t kFlag2RepeatedCopy = 1u << 12;
    static constexpr uint32_t kFlag2RepeatedCopyMark = 1u << 13;
    static constexpr uint32_t kFlag2Suppressed = 1u << 14;

    KvName getAreaClass() const override { return KvName(KN_xsl_footnote); }
    // The suppressed flag of a hidden duplicate footnote.
    bool isSpecialNonReferenceNormalArea() const override { return getFlag2(kFlag2Suppressed); }
    // The inline area of the footnote's citation; null for the separator.
    Area* getAnchor() const noexcept { return m_anchor.get(); }
    void setAnchor(Area* anchor) { m_anchor = anchor; }
    // The citation followed to the last fragment of its chain.
    Area* getLastCitationFragment() const { return m_anchor ? m_anchor->getLastContinued() : nullptr; }
    // For a footnote stacked inline: where its body begins in the line its citation ends.
    float getInlineStartOffset() const noexcept { return m_inlineStartOffset; }
    void setInlineStartOffset(float offset) noexcept { m_inlineStartOffset = offset; }
    bool isDeferred() const noexcept { return getFlag2(kFlag2Deferred); }
    void setDeferred(bool on) noexcept { setFlag2(kFlag2Deferred, on); }
    bool isRepeatedCopy() const noexcept { return getFlag2(kFlag2RepeatedCopy); }
    bool isSuppressed() const noexcept { return getFlag2(kFlag2Suppressed); }

    // Footnote layout (pagination/FootnoteArea.cpp): begin runs an inline-stacked footnote on
    // after the previous one; finish hides a duplicate of an earlier footnote.
    void begin() override;
    void finish() override;
    // Hides (zero extent, visibility hidden) or shows the footnote.
    void setSuppressed(bool hide);
    // The space-before of a footnote that runs on no more.
    void resetRunOnSpace();
    // The text of the body without citations, and its first footnote number (null when none).
    UnicodeString getNoteText(Area** number) const;

protected:
    KvPtr<Area> m_anchor;
    int32_t m_footnoteValue = 0;
    float m_inlineStartOffset = 0.0f;
};

class SideNoteArea : public FootnoteArea {
    DR_DECLARE_AREA_KIND(SideNoteArea, FootnoteArea, 0x4dde67e6u)

    // The placement keyword and the alignment (auto, before or after) it was placed with.
    KvName getSide() const noexcept { return m_sideNoteName1; }
    KvName getAlignment() const noexcept { return m_sideNoteName2; }
    void setSide(KvName side) noexcept { m_sideNoteName1 = side; }
    void setAlignment(KvName alignment) noexcept { m_sideNoteName2 = alignment; }

protected:
    KvName m_sideNoteName1;
    KvName m_sideNoteName2;
};

class FormArea : public BlockArea {
    DR_DECLARE_AREA_KIND(FormArea, BlockArea, 0xfd2cbf0eu)
};

struct BaselineExtents;
class LeaderArea;
class TextArea;

// What the break search hands on to hyphenation at the line end, from the text's traits.
struct HyphenationParameters {
    bool hyphenate = false;
    int32_t remainCount = 2;
    int32_t pushCount = 2;
    int32_t minimumWordLength = 1;
    // Negative: the ladder check reads the line's hyphenation-ladder-count itself.
    int32_t ladderCount = -1;
};

// The texts of a justified line that can take kashidas, with their summed length.
struct KashidaRecord {
    float total = 0.0f;
    std::vector<TextArea*> areas;
};

class LineArea : public BlockArea {
    DR_DECLARE_AREA_KIND(LineArea, BlockArea, 0xdb344598u)

    // Line flags in the second flag word: set by line breaking, cleared when a continued line
    // begins; the inline-footnote start marks the first line of a footnote stacked inline.
    static constexpr uint32_t kFlag2LineEndHanging = 1u << 20;
    static constexpr uint32_t kFlag2LineSqueezedBreak = 1u << 21;
    static constexpr uint32_t kFlag2LineInlineFootnoteStart = 1u << 22;

    bool isLineArea() const override { return true; }
    KvLength getBaselineAfter() const override { return m_baselineAfter; }
    void setBaselineAfter(KvLength l) override { m_baselineAfter = l; }
    // A line has no margins, borders, padding or background of its own.
    bool canHaveMargin() const override { return false; }
    bool canHaveBorder() const override { return false; }
    bool canHavePadding() const override { return false; }
    bool canHaveBackground() const override { return false; }
    KvLength getContentAlignOffset() const override { return m_contentAlignOffset; }
    void setContentAlignOffset(KvLength offset) override { m_contentAlignOffset = offset; }

    // Line building (inline/LineArea.cpp). begin sets up a new line: unbreakable by the FO's
    // wrap and keep, its height and half-leading by the line-stacking strategy, its indents,
    // its place in the flow and its intrusion.
    void begin() override;
    // The three appending steps, called by the inline children in begin, content, finish
    // order: spaces and start edge, a leaf's width (a tab reaches the next tab stop), end
    // edge and spaces.
    void beginInlineArea(Area* child);
    void addInlineContentWidth(Area* child);
    void finishInlineArea(Area* child);
    // A line made by a break re-appends the areas that moved into it, dropping the spaces
    // that the break suppresses at its start.
    void beginContinuedLine();
    // Whether line is the first line of its block (text-indent applies).
    static bool isFirstLineOfBlock(const Area* line);
    // Completes the glyph data of every text area in the line (one step of finishing).
    void finishLineTexts();
    // Splits the line at its break position, finishes the first part and begins the
    // continuation, which it returns; null when the line needs no break.
    LineArea* breakLine(bool force, int32_t mode);
    // The end of the inline content appended so far, from the start of the line.
    DRLengthRange getContentAmount() const override { return m_contentAmount; }
    const DRLengthRange& getRunningContentAmount() const noexcept { return m_contentAmount; }
    void setRunningContentAmount(const DRLengthRange& amount) noexcept { m_contentAmount = amount; }
    // The last content of the line is a text ending with its hyphenation character, a hyphen
    // or U+2010.
    bool endsWithHyphen() const;

    // Line breaking (inline/LineFill.cpp, inline/LineBreakSearch.cpp). fillLine answers the
    // first area that moves to the next line, or null; finishBrokenLine closes a line that
    // ends at a break.
    Area* fillLine(bool closing);
    void finishBrokenLine();
    // The break inside one text of the line for the given width: a result code (1 to 4 a break
    // inside, 0 and below none, see the search) and the two texts of the split.
    int32_t findLineBreak(TextArea* text, float width, UnicodeString& first, UnicodeString& rest, uint32_t flags);
    // Whether no break with a weaker keep than keep lies before the cursor in the line.
    bool hasNoWeakerBreakBefore(int32_t keep, const AreaCursor& cursor) const;
    // Flags of the search: set by line breaking, read by line finishing.
    bool isEndHanging() const noexcept { return getFlag2(kFlag2LineEndHanging); }
    bool isSqueezedBreak() const noexcept { return getFlag2(kFlag2LineSqueezedBreak); }
    void setBreakFlags(bool endHanging, bool squeezed) noexcept
    {
        setFlag2(kFlag2LineEndHanging, endHanging);
        setFlag2(kFlag2LineSqueezedBreak, squeezed);
    }

    // Line finishing (inline/LineFinish.cpp): trailing white space trimmed, the height of the
    // content held, stacked in the flow, glyphs made, put in visual order, the continued mark.
    void finish() override;
    void refinish() override;
    KvPtr<Area> clone(bool deep) const override;

    // Overflow of the line's content past its width (inline/LineOverflow.cpp), by the overflow
    // of its reference area: condensed, reported or replaced. Runs as the first step of
    // finishing, not while the context formats again.
    void handleOverflow();
    // Shrinks the text by the reference area's condense method. Answers the overflow keyword
    // of the limit when condensing stopped at the limit (null otherwise).
    KvName condenseToFit();
    // Re-fonts every text area at ratio (font-size, font-stretch or auto), never below a
    // positive limit; true when the limit held a text back.
    bool scaleTextFonts(float ratio, float limit, KvName method);
    // Fills the line with as many whole copies of the replacement string as fit (at least
    // one); false when the line holds no text to take the properties from.
    bool replaceOverflowContent();
    // The natural width of the content; extra receives graphics and inline containers apart,
    // maxIPD and maxBPD the largest extents of the content areas (each may be null).
    void measureContentWidth(float& width, float* extra, float* maxIPD, float* maxBPD) const;
    // Inline areas whose space-start has the type.
    int32_t countAreasWithSpaceType(DRSpace::SSType type) const;
    // Text alignment (inline/TextAlignment.cpp): the alignment of this line by its place in
    // the block (last, first, after a forced break) and the page side; justifyLine aligns the
    // finished line's content in the line's width.
    // Once the line is aligned, the alignment it was aligned by.
    KvName getResolvedTextAlign() const override;
    KvName resolveTextAlign(KvName align) const;
    void justifyLine();
    // Rebuilds the content amount and lists the texts that can take kashidas.
    void collectKashidaPoints(KashidaRecord& record);
    // Hyphenation at the line end (inline/LineEndHyphenation.cpp): the word of text that
    // straddles the line end, between the break start that fits (the line then lastFit wide)
    // and end, hyphenated by the hyphenator where the line needs the least adjustment; first
    // stays on the line, rest moves on, range is the width of the line ending with first.
    bool hyphenateAtLineEnd(TextArea* text, float width, const DRLengthRange& lastFit, int32_t start, int32_t end,
                            UnicodeString& first, UnicodeString& rest, DRLengthRange& range,
                            const HyphenationParameters& parameters);
    // Baseline alignment (inline/BaselineAlignment.cpp): places area and its content against
    // the line's baseline, gathering the extents into record; false when it does not count.
    bool alignBaselines(BaselineExtents& record, Area* area);
    // Both passes over the line; the second places areas aligned to the line's edges.
    void alignLineBaselines();

private:
    // Height, half-leading, baseline and indents from the FO's properties.
    void setUpFromFO(FObject* fo);
    // Trailing white space a line break suppresses goes from the end of the line.
    void trimTrailingWhiteSpace();
    // Steps of justification: leaders and kashidas of a justified line, then the spreading
    // of what is left over spaces and stretchable content.
    void justifyLeadersAndKashidas(const std::vector<LeaderArea*>& leaders, float width);
    void distributeWidth(KvNameEnum align, float width);
    void walkContentAmount();
    float getSettingsKashidaSpace() const;
    // A counted line of the main flow gets its line-number area (inline/LineFinish.cpp).
    void countLineNumber();
    // The FO's text-align (0), text-align-last (1) or text-align-first (2), read again only
    // after a property was written: a line is aligned again at every move of its content.
    KvName keptAlignProperty(int32_t which) const;

    KvLength m_contentAlignOffset{0.0f};
    KvName m_alignedBy;
    bool m_aligned = false;
    mutable uint8_t m_alignPropertiesRead = 0;
    mutable uint64_t m_alignPropertiesReadAt = 0;
    mutable KvName m_alignProperties[3];
    DRLengthRange m_contentAmount;
    KvLength m_baselineAfter{0.0f};
};

// The limits of hyphens at line ends: the hyphenated lines directly before the line; that
// count, or -1 when one more would pass the ladder count (negative: the line's own); whether
// hyphenation-keep forbids a hyphen at the end of the line; either of the two.
int32_t countPrecedingHyphenatedLines(const Area* line);
int32_t checkHyphenationLadder(const Area* line, int32_t ladder);
bool violatesHyphenationKeep(const Area* line);
bool isHyphenationForbiddenAtLineEnd(const Area* line);
// The code points of text[start, end) that take a cell of their own (Thai combining marks
// take none).
int32_t countThaiCells(const UnicodeString& text, int32_t start, int32_t end);

// Line-breaking tests on the end of an area's content.
bool endsWithForcedLineBreak(const Area* area);
bool endsWithHyphen(const Area* area);
// The text ends with its hyphenation character, a hyphen or U+2010.
bool textEndsWithHyphen(const TextArea* text);

class ListBlockArea : public BlockArea {
    DR_DECLARE_AREA_KIND(ListBlockArea, BlockArea, 0xc6352446u)
};

class ListItemArea : public BlockArea {
    DR_DECLARE_AREA_KIND(ListItemArea, BlockArea, 0x549782afu)

    bool isSpecialNonReferenceNormalArea() const override { return true; }
    // List layout (block/ListItemArea.cpp): finishing aligns label and body by relative-align
    // and takes the height of the taller side; a finished item aligns again on refinish.
    void finish() override;
    void refinish() override;
    // The first child when it is a label, the last when it is a body; null otherwise.
    NormalArea* getLabelArea() const;
    NormalArea* getBodyArea() const;
    void alignLabelAndBody();

    // The start intrusion the item had when side floats narrowed it.
    float getListIntrusionCopy() const noexcept { return m_listIntrusionCopy; }
    void setListIntrusionCopy(float start) noexcept { m_listIntrusionCopy = start; }

protected:
    int32_t m_listValue1 = 0;
    int32_t m_listValue2 = 0;
    float m_listIntrusionCopy = NAN;
};

class ListItemSubArea : public BlockArea {
    DR_DECLARE_ABSTRACT_AREA(ListItemSubArea, BlockArea, 0x55210d9bu)

    bool isSpecialNonReferenceNormalArea() const override { return true; }
    // List layout (block/ListItemSubArea.cpp): a label or body starts at its item's offset
    // (not placed by space resolution), takes its height from what was stacked into the flow
    // and is not stacked itself; its alignment shift is its space-before (space type 9).
    void begin() override;
    void finish() override;
    void refinish() override;
    // From the sub-area's content start to the first line's baseline; NaN members when the
    // content does not start with a line (a table, an empty area).
    DRLengthRange getFirstBaselineOffset() const;
    bool canHaveMargin() const override { return false; }
    bool canHaveBorder() const override { return false; }
    bool canHavePadding() const override { return false; }
    bool canHaveBackground() const override { return false; }
};

class ListItemBodyArea : public ListItemSubArea {
    DR_DECLARE_AREA_KIND(ListItemBodyArea, ListItemSubArea, 0xae74fe59u)
};

class ListItemLabelArea : public ListItemSubArea {
    DR_DECLARE_AREA_KIND(ListItemLabelArea, ListItemSubArea, 0x95a5d15du)
};

class TableAndCaptionArea : public BlockArea {
    DR_DECLARE_AREA_KIND(TableAndCaptionArea, BlockArea, 0x58702869u)
};

class InlineArea : public NormalArea {
    DR_DECLARE_AREA_KIND(InlineArea, NormalArea, 0x54a956b8u)

    bool isInline() const override { return true; }
    // Inline layout (inline/InlineArea.cpp). Sides are mapped to relative ones under the
    // area's writing mode; before and after give an empty space.
    DRSpace getSpace(DRSide side) const override;
    void setInlineSpace(DRSide side, const DRSpace& space) override;
    KvLength getAllocContentOffset(DRSide side) const override;
    // Positions against the containing line: start and end from the start offset, before
    // and after from the baselines. A loaded area answers its position traits.
    KvLength getPosition(DRSide side) const override;
    void setPosition(DRSide side, KvLength value) override;
    KvLength getBaselineAfter() const override { return m_baselineAfter; }
    void setBaselineAfter(KvLength l) override { m_baselineAfter = l; }
    // The stored offset; while it is NaN, the offset and shift its properties give.
    KvLength getBaselineOffset() const override;
    void setBaselineOffset(KvLength l) override { m_baselineOffset = l; }
    // The offsets of this area and its inline ancestors summed.
    KvLength getBaselineOffsetTotal() const override;
    // Spaces from the FO, unbreakable by the FO's wrap or keep, height and baseline from the
    // font (a rule leader from its thickness), then the start in the line.
    void begin() override;
    void finish() override;
    KvPtr<Area> clone(bool deep) const override;

private:
    KvLength m_baselineAfter{0.0f};
    KvLength m_baselineOffset{0.0f};
};

class BidiOverrideArea : public InlineArea {
    DR_DECLARE_AREA_KIND(BidiOverrideArea, InlineArea, 0x106c1d69u)

    int32_t getBidiLevel() const override { return m_bidiLevel; }
    void setBidiLevel(int32_t level) noexcept { m_bidiLevel = level; }
    // rtl or ltr.
    KvName getDirection() const noexcept { return m_direction; }
    void setDirection(KvName direction) noexcept { m_direction = direction; }

private:
    KvName m_direction;
    int32_t m_bidiLevel = 0;
};

// Made only by reading a saved tree; its button icons are images like a graphic's.
class FormFieldArea : public InlineArea {
    DR_DECLARE_AREA_KIND(FormFieldArea, InlineArea, 0x34d710c5u)

    // The icon loaded for that trait (the button's normal, down and rollover icon); null for
    // any other name.
    DroGraphic::DRGraphicImage* getGraphicImage(FPName name) const override;
    void setGraphicImage(FPName name, DroGraphic::DRGraphicImage* image);
    // Loads each icon its traits name.
    void reloadGraphicImages();
    KvPtr<Area> clone(bool deep) const override;

private:
    KvPtr<KvRCObject> m_images[3];
};

class InlineAnchorArea : public InlineArea {
    DR_DECLARE_AREA_KIND(InlineAnchorArea, InlineArea, 0xc29f77c5u)

    KvName getAreaClass() const override { return KvName(KN_xsl_anchor); }
};

// Stands in the line's text as one object replacement character.
class InlineViewportArea : public InlineArea {
    DR_DECLARE_AREA_KIND(InlineViewportArea, InlineArea, 0xdf32e800u)

    bool isInlineBlock() const override { return true; }
    bool isReferenceArea() const override { return true; }
    bool isViewportArea() const override { return true; }
    bool usesLargeAllocationRect() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(static_cast<UChar>(0xFFFC)); }
    // Dimensions from the FO, exchanged when the FO's axes are turned against the area's.
    void begin() override;
    // Dimensions the FO leaves open are the content's; adds its width to the line, then
    // leaves it.
    void finish() override;
    // The text area that stands for the viewport when text next to it is spaced; never in
    // the tree.
    Area* getAnchorTextArea() const noexcept { return m_anchorText.get(); }
    void setAnchorTextArea(Area* anchor) { m_anchorText = anchor; }

private:
    KvPtr<Area> m_anchorText;
};

class GraphicViewportArea : public InlineViewportArea {
    DR_DECLARE_AREA_KIND(GraphicViewportArea, InlineViewportArea, 0x7bf6f58au)

    // Takes its ranges from the FO's dimensions; the graphic inside fits itself to them.
    void begin() override;
    void finish() override;
    // 1.0 is 100 %.
    float getScalingX() const noexcept { return m_scalingX; }
    float getScalingY() const noexcept { return m_scalingY; }
    void setScaling(float x, float y) noexcept
    {
        m_scalingX = x;
        m_scalingY = y;
    }

private:
    float m_scalingX = 1.0f;
    float m_scalingY = 1.0f;
};

class LeaderArea : public InlineArea, public DRLeader {
    DR_DECLARE_AREA_KIND(LeaderArea, InlineArea, 0x96ce844cu)

    bool isLeader() const override { return true; }
    bool isSpecialNonReferenceNormalArea() const override { return true; }
    DRLeader* getLeader() override { return this; }
    // The FO's value where the area holds none: both are inherited (inline/LeaderArea.cpp).
    KvName getLeaderPattern() const override;
    KvName getRuleStyle() const override;
    // Leader layout (inline/LeaderArea.cpp): finish takes the leader-length as the leader's
    // width, measures its pattern and repeats it to fill that width; refinish repeats again.
    void finish() override;
    void refinish() override;
    KvPtr<Area> clone(bool deep) const override;
    const UnicodeString& getPatternText() const noexcept { return m_patternText; }
    int32_t getPatternChildCount() const noexcept { return m_patternChildCount; }
    int32_t getRepeatCount() const noexcept { return m_repeatCount; }
    float getPatternWidth() const noexcept { return m_patternWidth; }
    float getContentShift() const noexcept { return m_contentShift; }

private:
    friend void buildLeaderContent(LeaderArea* leader);

    UnicodeString m_patternText;
    int32_t m_patternChildCount = 0;
    int32_t m_repeatCount = 0;
    float m_patternWidth = 0.0f;
    float m_contentShift = 0.0f;
};

// Repeats the leader's pattern to fill its current inline-progression length.
void buildLeaderContent(LeaderArea* leader);

struct TextSpacing;

class TextArea : public InlineArea, public DRTextDecoration {
    DR_DECLARE_AREA_KIND(TextArea, InlineArea, 0xd07b4fe3u)

    // Bits of the text flag word.
    static constexpr uint32_t kTextPreserveSoftHyphen = 1u << 0;
    static constexpr uint32_t kTextJoinerBefore = 1u << 3;
    static constexpr uint32_t kTextJoinerAfter = 1u << 4;
    static constexpr uint32_t kTextNonJoinerBefore = 1u << 5;
    static constexpr uint32_t kTextNonJoinerAfter = 1u << 6;
    static constexpr uint32_t kTextRightToLeft = 1u << 2;
    static constexpr uint32_t kTextGlyphOrientation = 1u << 7;
    static constexpr uint32_t kTextFixedWidthSpace = 1u << 8;
    static constexpr uint32_t kTextFallbackAllowed = 1u << 10;
    static constexpr uint32_t kTextSuppressedAtLineBreak = 1u << 12;
    static constexpr uint32_t kTextHyphenated = 1u << 13;
    // The actual-text trait holds the text as written in the source.
    static constexpr uint32_t kTextActualText = 1u << 14;
    // The end of the text was replaced at a break.
    static constexpr uint32_t kTextEndReplaced = 1u << 27;
    // The object replacement character standing for an inline viewport in text spacing.
    static constexpr uint32_t kTextAnchor = 1u << 15;
    // The text of a number that pending resolution writes again.
    static constexpr uint32_t kTextRefreshable = 1u << 28;
    // The line number stands on the end side of its line.
    static constexpr uint32_t kTextLineNumberEndSide = 1u << 17;

    KvScript getScript() const override { return m_script; }
    void setScript(KvScript script) noexcept { m_script = script; }
    KvPtr<Area> clone(bool deep) const override;
    // The flags a new text area takes from its FO (inline/TextArea.cpp): soft hyphens
    // preserved, glyph orientation given; the area factory calls it.
    void setUpFlagsFromFO();
    // The East Asian glyph variant and the OpenType feature (tag, value) of the FO at
    // creation, handed to glyph substitution; 0 without FO.
    uint32_t getEastAsianVariant() const noexcept { return m_eastAsianVariant; }
    uint32_t getFontFeatureTag() const noexcept { return m_fontFeatureTag; }
    int32_t getFontFeatureValue() const noexcept { return m_fontFeatureValue; }
    // A multiple of 90 in [0, 270]: the saved trait, the FO's orientation where the script can
    // turn, else in vertical writing 90 for a first character without a vertical form.
    int32_t getGlyphOrientation() const override;
    // Begins the area, resolves the decorations of the FOs around its text into its score
    // traits and joins its line with its width.
    void begin() override;
    void finish() override;
    // Finishes the string for output and makes one glyph area per glyph record.
    void finishText();
    // A text area read from a saved tree (inline/TextAreaLoad.cpp): size, flags and text from
    // its traits, then the glyph records from its glyph areas once the last is read.
    void finishTextOnLoad();
    void rebuildGlyphInfoOnLoad();

    // The text, its font and size. The text object keeps the glyph records of the text.
    // A text area read from a saved tree answers its text attribute.
    UnicodeString getText() const override;
    const DroFont::DRStringWithGlyphInfo& getTextWithGlyphInfo() const noexcept { return m_text; }
    void setText(const UnicodeString& text) override;
    void setTextWithFlags(const UnicodeString& text, uint32_t flags);
    void setTextFont(const UnicodeString& text, DroFont::DRFont* font, KvLength size);
    void setFont(DroFont::DRFont* font) noexcept { m_font = font; }
    void setFontSize(KvLength size) noexcept { m_fontSize = size; }
    // The font chosen for the text; the one the traits select until then.
    DroFont::DRFont* getFont(bool fromTraits) const override;
    KvLength getTextFontSize() const noexcept { return m_fontSize; }

    uint32_t getTextFlags() const noexcept { return m_textFlags; }
    bool hasTextFlag(uint32_t mask) const noexcept { return (m_textFlags & mask) != 0; }
    void setTextFlag(uint32_t mask, bool on) noexcept { m_textFlags = on ? (m_textFlags | mask) : (m_textFlags & ~mask); }
    // Where the text starts in its FO's text.
    int32_t getStartPosition() const noexcept { return m_startPosition; }
    void setStartPosition(int32_t position) noexcept { m_startPosition = position; }

    // Measures the text in its font: the inline-progression dimension becomes its width
    // range, with the stretch and shrink justification may use. Returns the index the font
    // reports for a character without a glyph, -1 when all have one.
    int32_t setTextWidthRange();
    // The width range of length characters of the text from start (to the end when length
    // is negative or runs past it).
    DRLengthRange calcTextWidthRange(int32_t start, int32_t length, int32_t* missing) const override;
    // The width range of any string as this area would set it.
    DRLengthRange getStringWidth(const UnicodeString& string) const;
    // Every character counts one em: glyphs turned by glyph-orientation.
    bool usesEmBoxWidth() const;
    // c = 0xFFFF stands for the first character of the text.
    bool hasVerticalForm(UChar32 c) const;
    // The stretch and shrink of the space on one side (START or END) for CJK justification.
    void setJustifySpace(DRSide side);
    // One character exactly one em wide.
    bool isSingleEmWideChar() const;
    KvLength getFontSize() const override;

    // Selection and the colour ranges renderers paint; selecting drops the ranges.
    void selectArea(bool selected) override;
    void selectText(int32_t start, int32_t length);
    bool isSelectText() const noexcept { return isSelected() && m_selectStart >= 0; }
    int32_t getSelectTextStart() const noexcept { return m_selectStart; }
    int32_t getSelectTextLength() const noexcept { return m_selectLength; }
    void setTextColorInfo(int32_t start, int32_t length, KvColor color, KvColor backgroundColor);
    TextColorInfo getTextColorInfo(uint32_t index) const override;
    // Keeps the characters [start, start + length) of this area's text, or of other's, with
    // their glyph records. False when start lies outside the text.
    bool truncateText(int32_t start, int32_t length);
    bool truncateTextFrom(const TextArea& other, int32_t start, int32_t length);
    // The joiners around the run, from the splitter that cut it.
    void setTextSplitterFlags(const DroText::DRTextSplitter& splitter);
    // After a split: no joiner stays at the cut on either part.
    void setSplitedTextAreaFlags();
    void unsplitArea() override;
    bool hasLetterSpacing() const override;
    bool isCJKDistribute() const { return m_script.isCJKJustify(); }
    // Widens the area by the letter and word spacing of its FO.
    void applyLetterAndWordSpacing(const TextSpacing& spacing);
    // The text of a number or citation again: 1 when it changed and was replaced, 0 when it
    // did not (or there is nothing to do), -1 while it cannot be resolved yet.
    int32_t refreshNumberText();
    // A new text in place: measured again, with the number's letter spacing; in a line, a
    // citation that now repeats the one before it is dropped and the line re-stacked.
    void replaceText(const UnicodeString& text);

    // Line numbering (inline/LineNumbering.cpp).
    void remakeLineNumberArea(bool renumber) override;
    int32_t getLineNumber() const override;
    void clearLineNumber(int32_t n) override;
    Area* getNextNumberArea() const override;
    void setNextNumberArea(Area* next) override;
    LineNumberRecord* getLineNumberRecord() const noexcept { return m_lineNumberRecord.get(); }
    LineNumberRecord* makeLineNumberRecord();
    // A line-number area takes its decoration from the line-number properties.
    using DRTextDecoration::initTextDecoration;

private:
    friend class TextPrefixWidths;   // measures many prefixes of the text in one sweep

    KvScript m_script;
    std::unique_ptr<LineNumberRecord> m_lineNumberRecord;
    // Measuring a const area still substitutes the glyphs once and keeps them with the text.
    mutable DroFont::DRStringWithGlyphInfo m_text;
    DroFont::DRFont* m_font = nullptr;
    KvLength m_fontSize{0.0f};
    uint32_t m_textFlags = 0;
    uint32_t m_eastAsianVariant = 0;
    uint32_t m_fontFeatureTag = 0;
    int32_t m_fontFeatureValue = 0;
    int32_t m_startPosition = 0;
    int32_t m_selectStart = -1;
    int32_t m_selectLength = 0;
    std::vector<TextColorInfo> m_colorInfos;
};

// Drops the page-number citation holding the text area, with what stands between it and the
// earlier citation of the line it repeats, when its FO asks for that; true when it did.
bool removeDuplicateCitation(TextArea* area);

// The width range of length characters (UTF-16 units) of string from start in font at
// size and script, with the kerning, ligatures and justification of area. Substitutes the
// string's glyphs once; later calls only measure.
DRLengthRange measureTextWithGlyphSubstitution(DroFont::DRFont* font, float size, KvScript script,
                                               const Area* area, DroFont::DRStringWithGlyphInfo& string,
                                               int32_t start, int32_t length, bool emBoxes, int32_t* missing);
// An angle rounded to the nearest multiple of 90 in [0, 270].
int32_t roundGlyphOrientation(int32_t angle) noexcept;

// Splitting a text area at a line break (inline/TextSplit.cpp). kind: 0 and 1 a plain break,
// 2 a break whose spaces are dropped, 3 to 6 breaks that add a hyphen to the first part (3
// hyphenation, 4 Thai, 5 a repeated explicit hyphen), 7 a break that replaces the first part's
// end. The area keeps first; the new area, its next continued one, gets second.
KvPtr<TextArea> splitAtHyphenationPoint(TextArea* area, const UnicodeString& first, const UnicodeString& second,
                                        int32_t kind);
// A final soft hyphen becomes the hyphenation character.
void replaceLastCharByHyphen(TextArea* area);
// The hyphenation-character trait as text: U+2010 when empty, every U+00AD as U+2010.
UnicodeString getHyphenationCharacterText(const Area* area);
// Fills the text area that marks a line continued on the next one.
void makeContinuedMarkArea(TextArea* mark, LineArea* line, const UnicodeString& text);

// The spaces between two neighbouring text areas (either may be null).
void computeTextAreaSpacing(TextArea* next, TextArea* previous, int32_t mode);

} // namespace DroEngine
