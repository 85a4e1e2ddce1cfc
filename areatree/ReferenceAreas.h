// The areas placed by side positions rather than stacked: page, region, column, flow, table,
// graphic and bar areas and the viewports, all below AbsoluteReferenceArea.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "areatree/AreaKind.h"
#include "areatree/LineNumberChain.h"
#include "tables/TableCellBorders.h"

namespace DroEngine {

class AreaCursor;
class BlockViewportArea;

class AbsoluteReferenceArea : public Area {
    DR_DECLARE_ABSTRACT_AREA(AbsoluteReferenceArea, Area, 0xf412b78cu)

    KvName getAreaClass() const override { return KvName(KN_xsl_absolute); }
    bool isAbsolute() const override { return true; }
    bool isReferenceArea() const override { return true; }
    bool isBlock() const override { return true; }
    bool canHaveMargin() const override { return false; }
    bool canHaveBorder() const override { return false; }
    bool canHavePadding() const override { return false; }
    bool canHaveBackground() const override { return false; }

    // Positions by relative side; an absolute side is turned relative by the writing mode.
    KvLength getPosition(DRSide side) const override;
    void setPosition(DRSide side, KvLength value) override;
    int32_t getReferenceOrientation() const override { return m_referenceOrientation; }
    // An auto dimension is the parent reference area's less the positions on that axis.
    DRLengthRange getBPDimRange() const override;
    DRLengthRange getIPDimRange() const override;
    // The block-progression space content may use, with the layout tolerance added so that
    // content that exactly fills the area fits.
    KvLength getAmountLimit(Area* requester) const override;
    DRSpace getSpace(DRSide side) const override;
    void begin() override;
    void finish() override;
    // Absolutely positioned children in ascending z-index around the normal children.
    void orderChildrenByZIndex();
    KvPtr<Area> clone(bool deep) const override;
    // Degrees, already normalised to 0, 90, 180 or 270.
    void setReferenceOrientation(int32_t degrees) noexcept { m_referenceOrientation = degrees; }
    // The position as stored on a relative side (0 before, 1 after, 2 start, 3 end): NaN while
    // unset, without the answer getPosition derives from the opposite side.
    KvLength getStoredPosition(int32_t index) const noexcept { return index >= 0 && index < 4 ? m_positions[index] : KvLength(0.0f); }

protected:
    void setAllPositions(KvLength value) noexcept
    {
        for (KvLength& p : m_positions)
            p = value;
    }

private:
    KvLength m_positions[4]; // before, after, start, end
    int32_t m_referenceOrientation = 0;
};

class AbsoluteViewportArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(AbsoluteViewportArea, AbsoluteReferenceArea, 0x51fc4035u)

    bool isViewportArea() const override { return true; }
    bool canHaveBorder() const override { return true; }
    bool canHavePadding() const override { return true; }
    bool canHaveBackground() const override { return true; }
};

class FixedViewportArea : public AbsoluteViewportArea {
    DR_DECLARE_AREA_KIND(FixedViewportArea, AbsoluteViewportArea, 0x8c3f6262u)

    KvName getAreaClass() const override { return KvName(KN_xsl_fixed); }
};

class PageViewportArea : public AbsoluteViewportArea {
    KV_DECLARE_TYPE(PageViewportArea, AbsoluteViewportArea, 0x9f28a9e8u)

public:
    PageViewportArea(KvDocument* owner, FObject* generatedBy);
    KvName getAreaName() const override { return KvName(KN_PageViewportArea); }
    bool canHaveBorder() const override { return false; }

    // A page never numbered counts on from the page viewport before it.
    int32_t getPageNumber() const override;
    void setPageNumber(int32_t n) override { m_pageNumber = n; }
    int32_t getAbsPageNumber() const override;
    int32_t setAbsPageNumber(int32_t n) override
    {
        int32_t old = m_absPageNumber;
        m_absPageNumber = n;
        return old;
    }
    int32_t getPageValue() const noexcept { return m_pageValue; }
    UnicodeString getFormat() const override;
    using Area::getFormattedPageNumber;
    using Area::getPageNumber;
    // The page's own number of the kind with the offset applied (never clamped), always in
    // the page's format.
    UnicodeString getFormattedPageNumber(UnicodeString* prefix, int32_t* number, PageNumberType type,
                                         int32_t offset) const override;
    UnicodeString getPageTitle() const override;

    FObject* getFOPageMaster() const override { return m_pageMaster.get(); }
    void setFOPageMaster(FObject* pageMaster);

    bool hasNormalContent() const noexcept { return m_hasNormalContent; }
    void setHasNormalContent(bool on) noexcept { m_hasNormalContent = on; }
    bool isFlowEmpty() const noexcept { return m_isFlowEmpty; }
    void setFlowEmpty(bool on) noexcept { m_isFlowEmpty = on; }
    // The page's background from its master (else its sequence), its title and document
    // information from the context, then the placement of an absolute area.
    void begin() override;
    // The output-volume traits become the page's own attributes.
    void finish() override;
    void setPageBackground(FObject* source);
    // Set once the host is done with the page (Formatter::setDoneOutput).
    bool isOutputDone() const noexcept { return m_outputDone; }
    void setOutputDone(bool on) noexcept { m_outputDone = on; }

    // From the page's own extension traits.
    bool getOutputVolumeBreak() const override;
    UnicodeString getOutputVolumeFilename() const override;

protected:
    ~PageViewportArea() override;

protected:
    int32_t m_pageNumber = 0;
    int32_t m_absPageNumber = 0;
    int32_t m_pageValue = 0;
    KvPtr<FObject> m_pageMaster;
    bool m_pageFlag = false;
    bool m_hasNormalContent = false;
    bool m_isFlowEmpty = false;
    bool m_outputDone = false;
};

class RegionViewportArea : public AbsoluteViewportArea {
    DR_DECLARE_AREA_KIND(RegionViewportArea, AbsoluteViewportArea, 0x2c73994fu)

    bool canHaveMargin() const override { return true; }
    FObject* getFORegion() const override { return m_region; }
    FObject* getFOFlow() const override { return m_flow; }
    void setFORegion(FObject* region) noexcept { m_region = region; }
    void setFOFlow(FObject* flow) noexcept { m_flow = flow; }

private:
    FObject* m_region = nullptr;
    FObject* m_flow = nullptr;
};

class BarReferenceArea : public AbsoluteReferenceArea {
    DR_DECLARE_ABSTRACT_AREA(BarReferenceArea, AbsoluteReferenceArea, 0xfcb34908u)
};

class ColumnruleArea : public BarReferenceArea {
    DR_DECLARE_AREA_KIND(ColumnruleArea, BarReferenceArea, 0xf61791e2u)
};

class RevisionbarArea : public BarReferenceArea {
    DR_DECLARE_AREA_KIND(RevisionbarArea, BarReferenceArea, 0x1c5a54c2u)

    // The bar is drawn as its start or end border.
    bool canHaveBorder() const override { return true; }
};

// One column of a multi-column area (or a fragment of it after a split): it holds the flow
// area that receives the content. Its number counts the sibling columns before it in its row,
// so fragments after a row's last column number on past the count.
class ColumnReferenceArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(ColumnReferenceArea, AbsoluteReferenceArea, 0x020c69bbu)

    // A fragment past the row's last column of a page's main area takes the region's height.
    DRLengthRange getBPDimRange() const override;
    // Predicted for a fragment not yet moved: the page it will stand on.
    int32_t getPageNumber() const override;
    int32_t getAbsPageNumber() const override;
    int32_t getColumnNumber() const override;
    int32_t getColumnCount() const override;
    int32_t getColumnSpan() const override { return 0; }
    KvLength getColumnGap() const override;
    // The content of its flow areas with their border and padding.
    DRLengthRange getContentAmount() const override;
};

class SpanReferenceArea : public ColumnReferenceArea {
    DR_DECLARE_AREA_KIND(SpanReferenceArea, ColumnReferenceArea, 0x284e7d47u)

    int32_t getColumnCount() const override { return 1; }
    int32_t getColumnSpan() const override { return std::numeric_limits<int32_t>::max(); }
};

// The reference area into which block-level areas are stacked: the flow of a region, a
// column, a container, a caption, a cell, a side float, and the footnote, side-note and
// before-float areas of a page. It keeps the running content amount, the end of the last
// child stacked, measured from its content start; finishing sizes an automatic dimension from
// it.
class FlowReferenceArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(FlowReferenceArea, AbsoluteReferenceArea, 0xf189824du)

    bool isFlowReferenceArea() const override { return true; }
    KvLength getContentAlignOffset() const override { return m_contentAlignOffset; }
    void setContentAlignOffset(KvLength offset) override { m_contentAlignOffset = offset; }
    DRLengthRange getContentAmount() const override;
    void begin() override;
    void finish() override;
    void refinish() override;
    KvPtr<Area> clone(bool deep) const override;
    // Splitting declines a break that would leave the area empty at the top of its page or
    // column.
    virtual bool guardsLeadingSplit() const { return true; }

    // The running amount as stacked, without the measurement getContentAmount may add.
    const DRLengthRange& getRunningContentAmount() const noexcept { return m_contentAmount; }
    void setRunningContentAmount(const DRLengthRange& amount) noexcept { m_contentAmount = amount; }
    // Auto, column, page, even-page or odd-page: the break the first content asks for.
    KvName getContentBreakType() const noexcept { return m_contentBreakType; }
    void setContentBreakType(KvName type) noexcept { m_contentBreakType = type; }
    bool isBalancing() const noexcept { return m_balancing; }
    void setBalancing(bool on) noexcept { m_balancing = on; }
    bool isRelayoutRequested() const noexcept { return m_relayoutRequested; }
    // A side float was placed in the area: only then do its children's intrusions need a look
    // at the floats (a scan of every child at every block would cost quadratic time).
    bool hasSideFloats() const noexcept { return m_hasSideFloats; }
    void setHasSideFloats(bool on) noexcept { m_hasSideFloats = on; }
    void setRelayoutRequested(bool on) noexcept { m_relayoutRequested = on; }
    LineNumberChain* getLineNumberChain() const noexcept { return m_lineNumberChain.get(); }
    LineNumberChain* makeLineNumberChain();

    // A child block, line or viewport has finished: the running amount moves past it.
    void stackFinishedChild(Area* child);
    // For children stacked without edges (lines, viewports): adds the child's extent, an
    // automatic one counting as zero.
    void addToContentAmount(const Area* child);
    // Removes the revision-bar areas drawn for this flow (in its column when it has one).
    void removeRevisionBars();

    // Steps that their own layout code fills in.
    void placeRevisionBars();
    void alignContent();
    void shrinkToContentWidth(KvLength width);

    // Measurement of the content. The amount counts the area still open at the end and the
    // side floats that reach further down; clampFloats counts a float that cannot move away
    // as ending just beyond the area, skipFloats leaves floats out.
    DRLengthRange calcContentAmount(bool clampFloats, bool skipFloats) const;
    // The block-progression room, limited by the multi-column area the flow stands in.
    KvLength getColumnAmountLimit() const;
    // The first place, descending at before edges, where a break is allowed: its area, its
    // position in the area (length) and whether there is one.
    Area* findFirstBreakArea() const;
    bool getFirstBreakOffset(KvLength& position) const;
    bool hasBreakOpportunity() const;

    // Overflow: finds the best break (keeps, widows and orphans weighed), splits there and
    // answers the continuation that holds the moved content; null when nothing is split. fo is
    // the formatting object about to begin (its break-before counts), null after content was
    // added. forceBreak searches even when the content fits with floats clamped; noColumnChecks
    // skips the column container's keep-together and the remaining-columns allowance;
    // balancing is column balancing; noAllowance skips the allowance only. Only boundaries
    // whose keep strength is at most keepLimit are taken.
    KvPtr<Area> splitAtOverflow(FObject* fo = nullptr, bool forceBreak = false, bool noColumnChecks = false,
                                bool balancing = false, bool noAllowance = false,
                                int32_t keepLimit = std::numeric_limits<int32_t>::max());
    // The first area that moves to the continuation, or null; breakType receives the forced
    // break chosen (auto otherwise).
    Area* fitContent(FObject* fo, KvName& breakType, bool forceBreak = false, bool noColumnChecks = false,
                     bool balancing = false, bool noAllowance = false,
                     int32_t keepLimit = std::numeric_limits<int32_t>::max());
    // A continuation that holds none of the content (the area is split after all of it).
    KvPtr<Area> createContinuation();
    // Finishes the part that stays after a split.
    void finishAfterSplit();
    // The last fragment of the citation of the first moved-on footnote that must stay with
    // its citation; null when there is none.
    Area* findAlwaysFootnote() const;
    // The block viewport of the multi-column block container whose column this flow is; null
    // otherwise.
    BlockViewportArea* getColumnBlockViewport() const;
    // Paragraph and line widths; each out parameter may be null. Answers the longest
    // paragraph's width.
    float measureContent(float* overflowWidth, float* widestLine, int32_t* paragraphs, int32_t* fittingLines,
                         float* totalWidth, float* largestInline, float* largestBlock) const;
    // The natural inline extent of the finished content.
    KvLength calcContentInlineExtent() const;
    // After a move to a new page or column: whether the content must be laid out again (a
    // first line narrowed by a float of the previous fragment, an orthogonal container to be
    // sized again); false for null.
    static bool needsIntrusionRelayout(FlowReferenceArea* area);
    static bool needsRelayout(FlowReferenceArea* area);
    // Re-stacks the existing children; true when an intrusion, extra offset or refinished
    // extent changed.
    bool relayoutContent(bool checkLeadingLines);
    // Refinishes the table rows that relayoutContent left for later (block/Relayout.cpp).
    void refinishDeferredRows();
    // Throws the children away and formats the FO's content again.
    void reformatContent();
    void adjustSideFloatIntrusion();
    // Sets a child's block offset from the running amount when it begins, after resolving the
    // spaces before it (block/PlaceChild.cpp).
    void placeChild(Area* child);
    // Refinishes the area and every area below it, parents first.
    static void refinishSubtree(Area* area);
    // Fitting a container's content to its viewport. The block-progression space for the
    // content; the total, past-limit and largest line extents; a condensed layout (non-zero
    // when the container must be formatted again); the lines laid out as if nothing
    // overflowed.
    KvLength getColumnAmountLimit(bool forColumns) const;
    void measureLines(float& total, float& pastLimit, float& largest) const;
    int32_t condenseToFit(float total, float pastLimit);
    void relayoutLinesToFit();
    // The stretchable gaps of the space type in the longest paragraph; lowers the spaces
    // between the lines until the content fits.
    int32_t countSpaceGaps(DRSpace::SSType type);
    void squeezeLineSpacing();
    // The lowest side-float bottom, over the floats anchored before stop (all without stop);
    // 0 when no float counts.
    KvLength getSideFloatOverhang(const Area* stop, bool clamp) const;
    // The lowest bottom of the side floats that matter at the cursor's boundary.
    KvLength getSideFloatBottomAt(const AreaCursor& cursor) const;
    // Line numbering: the chain is walked again at finish and refinish.
    void remakeLineNumberAreas();
    // After a split: the chain follows its lines when its first one moved to cont.
    void moveLineNumberChain(FlowReferenceArea* cont);
    void remakeLineNumberArea(bool renumber) override;
    int32_t getLineNumber() const override;
    void clearLineNumber(int32_t n) override;
    Area* getNextNumberArea() const override;
    void setNextNumberArea(Area* next) override;
    // Cuts the entries from the first one inside container (all without one) out of the
    // chain; newLast receives the entry that ends it now. False when nothing was cut.
    bool unlinkNumberedLinesIn(Area* container, bool keepCounter, Area** newLast);

private:
    // The automatic dimension taken from the content amount, where the FO lets it.
    void sizeFromContent();
    // The display-align the content is aligned by (block/DisplayAlignment.cpp).
    KvName readDisplayAlign();

    KvLength m_contentAlignOffset;
    DRLengthRange m_contentAmount;
    // A cell's display-align from its FO, read again only after a property was written: a
    // cell's content is aligned again at every move of the table.
    uint64_t m_displayAlignReadAt = 0;
    KvName m_displayAlign;
    bool m_displayAlignRead = false;
    KvName m_contentBreakType{KN_auto};
    std::unique_ptr<LineNumberChain> m_lineNumberChain;
    bool m_balancing = false;
    bool m_relayoutRequested = false;
    bool m_hasSideFloats = false;
    // Table rows laid out again with the flow but not yet refinished: (table, first such row).
    std::vector<std::pair<KvPtr<Area>, KvPtr<Area>>> m_deferredRows;
};

class BeforeFloatReferenceArea : public FlowReferenceArea {
    DR_DECLARE_AREA_KIND(BeforeFloatReferenceArea, FlowReferenceArea, 0x0dcdb73cu)

    // The area measures exactly its stacked floats (block/BeforeFloatReferenceArea.cpp).
    void finish() override;
    void refinish() override;
    // A fragment after another before-float area of the same parent stands on the next page.
    int32_t getPageNumber() const override;
    int32_t getAbsPageNumber() const override;
};

class FootnoteReferenceArea : public FlowReferenceArea {
    DR_DECLARE_AREA_KIND(FootnoteReferenceArea, FlowReferenceArea, 0x5b2bfb00u)

    // A footnote's citation holds a footnote number: the refinish renumbers the citations.
    static constexpr uint32_t kFlag2Renumber = 1u << 10;

    // Footnote layout (pagination/FootnoteReferenceArea.cpp): renumbering, run-on relayout
    // and duplicates, then the extent of the footnotes.
    void finish() override;
    void refinish() override;
    // A second footnote reference area of the same parent stands on the next page.
    int32_t getPageNumber() const override;
    int32_t getAbsPageNumber() const override;
    bool needsRenumbering() const noexcept { return getFlag2(kFlag2Renumber); }
    void setNeedsRenumbering(bool on) noexcept { setFlag2(kFlag2Renumber, on); }
    // Footnote texts and their numbers while the citations are renumbered: equal texts get
    // equal numbers.
    std::map<UnicodeString, int32_t>& getNumberMap() noexcept { return m_numbers; }
    Area* getRenumberedFootnote() const noexcept { return m_renumbered; }
    void setRenumberedFootnote(Area* area) noexcept { m_renumbered = area; }

private:
    void renumberCitations(Area* first, Area* last);
    void relayoutRunOn(Area* first, Area* last);

    std::map<UnicodeString, int32_t> m_numbers;
    Area* m_renumbered = nullptr;
};

class NormalFlowReferenceArea : public FlowReferenceArea {
    DR_DECLARE_AREA_KIND(NormalFlowReferenceArea, FlowReferenceArea, 0xf3477905u)

    void finish() override;
    void refinish() override;
    // The page a fragment not yet placed will stand on, predicted from the area before it and
    // the content break type.
    int32_t getPageNumber() const override;
    int32_t getAbsPageNumber() const override;
};

class RegionReferenceArea : public FlowReferenceArea {
    DR_DECLARE_AREA_KIND(RegionReferenceArea, FlowReferenceArea, 0x2ab4f0bau)

    void finish() override;
};

class SideFloatArea : public FlowReferenceArea {
    DR_DECLARE_AREA_KIND(SideFloatArea, FlowReferenceArea, 0x29242ac8u)

    KvName getAreaClass() const override { return KvName(KN_xsl_side_float); }
    KvLength getIntrusionAdjustment(DRSide side) const override
    {
        float v = m_intrusionAdjustment[side == DRSide::START ? 0 : 1];
        return KvLength(std::isnan(v) ? 0.0f : v);
    }
    Area* getAnchor() const noexcept { return m_anchor.get(); }
    // A float gets its anchor once it stands in its flow area, which then knows it holds one.
    void setAnchor(Area* anchor)
    {
        m_anchor = anchor;
        if (auto* flow = kvCast<FlowReferenceArea>(getParentArea()))
            flow->setHasSideFloats(true);
    }
    KvPtr<Area> clone(bool deep) const override;
    float getStoredIntrusionAdjustment(DRSide side) const noexcept { return m_intrusionAdjustment[side == DRSide::START ? 0 : 1]; }
    void setIntrusionAdjustments(float start, float end) noexcept
    {
        m_intrusionAdjustment[0] = start;
        m_intrusionAdjustment[1] = end;
    }

private:
    float m_intrusionAdjustment[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    KvPtr<Area> m_anchor;
};

class SideNoteReferenceArea : public FlowReferenceArea {
    DR_DECLARE_AREA_KIND(SideNoteReferenceArea, FlowReferenceArea, 0x71cc5f24u)

    // Side notes (pagination/SideNotes.cpp): begun as a plain area; refinished, they follow
    // their citations to later pages, lose their duplicates and stand beside their lines.
    void begin() override { Area::begin(); }
    void finish() override;
    void refinish() override;
    void layoutSideNotes();
};

// The start or end region area of the page (inside and outside by its parity); the page
// reference area when the page has no such region; null without a page.
Area* findSideRegionArea(Area* page, KvName side);
// The side-note reference area child of the region area, or null.
Area* getSideNoteReferenceArea(Area* region);
// Hides all but the first of equal footnotes (or side notes) of one reference area.
void suppressDuplicateFootnotes(Area* referenceArea);
// The first child node of fo when it is an FO.
FObject* getFirstChildFO(FObject* fo);
// Every U+0020 taken out of the text.
void removeSpaces(UnicodeString& text);

class TableCaptionArea : public FlowReferenceArea {
    DR_DECLARE_AREA_KIND(TableCaptionArea, FlowReferenceArea, 0x9e59db75u)
};

class TableArea;
class TableRowArea;

// The area of one cell in one table fragment; its parent is the row where the cell starts
// (tables/TableCellArea.cpp).
class TableCellArea : public FlowReferenceArea {
    DR_DECLARE_AREA_KIND(TableCellArea, FlowReferenceArea, 0xd3d8ed96u)

    KvPtr<Area> clone(bool deep) const override;
    // The resolved borders the cell's border getters answer; empty until the table sets them.
    const TableCellBorders& getCellBorders() const noexcept { return m_cellBorders; }
    TableCellBorders& getCellBorders() noexcept { return m_cellBorders; }

    // ---- Table side ------------------------------------------------------------------------
    bool canHaveBorder() const override { return true; }
    bool canHavePadding() const override { return true; }
    bool canHaveBackground() const override { return true; }
    bool isBorderSeparate() const override;
    // A set height, else the height of the rows the cell spans less its edges.
    DRLengthRange getBPDimRange() const override;
    KvLength getAmountLimit(Area* requester) const override;
    void finish() override;
    void finishTraitsOnLoad() override;
    // From the cell FO; 0 (1 for the spans) without one.
    int32_t getTableColumnNumber() const;
    int32_t getTableRowNumber() const;
    int32_t getColspan() const;
    int32_t getRowspan() const;
    // The row's table area; null outside a row of a table area.
    TableArea* getTableArea() const;
    // The whole border plus padding in the separate model, half the border in the others.
    KvLength getBorderPlusPadding(DRSide side) const;
    // What of the after border and padding stays (false) or goes (true) at a break.
    KvLength getAfterEdgeAtBreak(bool discarded) const;
    // The edges of a cut between this cell and its new continuation: a padding discarded at
    // breaks is 0 on both sides; in the separate model the continuation starts from the cell's
    // own record and a discarded width is 0 too (the collapsing models resolve the widths).
    void takeEdgesAtCut(TableCellArea* continuation);
    // The continuation joins this cell again: its after border and padding are the cell's.
    void rejoinEdgesOf(const TableCellArea* continuation);
    // Offset of the first line's baseline from the top of the content; unset without lines.
    DRLengthRange getContentBaseline() const;
    bool isAtTableEdge(DRSide side) const;
    bool isBorderOverridden(DRSide side) const;
    // The record as border and padding traits (transparent where overridden), so that the
    // area's geometry and the area-tree file show what the record holds.
    void writeBordersAsTraits();

private:
    TableCellBorders m_cellBorders;
    // The record as last written as traits: a record unchanged since is not written again.
    TableCellBorders m_writtenBorders;
    bool m_bordersWritten = false;
};

class MultiColumnReferenceArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(MultiColumnReferenceArea, AbsoluteReferenceArea, 0x2f559e29u)

    int32_t getColumnNumber() const override { return 0; }
    int32_t getColumnSpan() const override { return 0; }
    // column-count of the region (main area) or of the block container.
    int32_t getColumnCount() const override;
    // column-gap; normal gives the font size, another non-length 12pt.
    KvLength getColumnGap() const override;
    DRLengthRange getContentAmount() const override;
    void begin() override;
    // A block container's columns take the height of the tallest one.
    void finish() override;

    // ---- Column code (static: the area is any multi-column area) ----------------------------
    // The gap, plus the column-rule width when a rule is drawn.
    static KvLength getColumnSeparation(Area* multiColumn);
    // (inline extent - (count - 1) x separation) / count.
    static KvLength getColumnWidth(Area* multiColumn);
    // Places the columns side by side; a single column or a span takes the whole width.
    static void layoutColumns(Area* multiColumn);
    // From column (the last child when null) back to the first column of its row.
    static Area* getFirstColumn(Area* multiColumn, Area* column);
    static Area* getFirstColumn(Area* column) { return getFirstColumn(column ? column->getParentArea() : nullptr, column); }
    // The tallest column (content plus before position) of the last row, over the columns
    // numbered up to upToColumn (-1: all).
    static void calcContentAmount(Area* multiColumn, DRLengthRange& out, int32_t upToColumn);
    // Moves the content past the column's room on into continuation columns, balancing the
    // columns of the row when asked; the number of fragments the flow occupies from column on.
    static int32_t splitColumns(Area* column, bool final, bool balance, bool closing, FObject* fo, bool passFlag,
                                int32_t keepLimit);
    // Keeps across the boundary before a column, and at the top of a row's first column.
    static int32_t getKeepBetweenColumns(Area* column, FObject* fo);
    static int32_t getKeepAtColumnTop(Area* column, FObject* fo);
    // Makes one rule area in the column: its end border, half a gap past the column's end
    // (offset further for a rule of an empty column place), length long, placed by align.
    static void createColumnRule(Area* column, KvWritingMode writingMode, KvName style, KvLength width,
                                 const KvColor& color, KvLength gap, KvName align, float length, float columnHeight,
                                 float offset);
    // The rule width when a rule style other than none is set, else 0.
    KvLength getColumnRuleWidth() const;

private:
    // Removes the rule areas of the columns on the area's page and makes them anew.
    void drawColumnRules();
    KvValue getRuleValue(KvNameEnum name) const;
    // The FO whose column-count and column-gap the area follows: the region of a page's main
    // area, else the generating FO (a multi-column block container).
    FObject* getColumnSource() const;
    // column-count of the source FO last asked: asked at every line that may overflow.
    mutable FObject* m_countSource = nullptr;
    mutable int32_t m_count = 1;
};

class MainReferenceArea : public MultiColumnReferenceArea {
    DR_DECLARE_AREA_KIND(MainReferenceArea, MultiColumnReferenceArea, 0x02dc2759u)

    // Before-floats or footnotes still waiting in a continuation count as unfinished.
    bool hasUnfinishedAreas() const override;
    // Block-progression length taken from the area for content kept with a span row; kept
    // across refits to the notes, so a refit does not give it back.
    float getShrinkAmount() const noexcept { return m_shrinkAmount; }
    int32_t getShrinkCount() const noexcept { return m_shrinkCount; }
    void addShrink(float amount) noexcept
    {
        m_shrinkAmount += amount;
        ++m_shrinkCount;
    }

private:
    float m_shrinkAmount = 0.0f;
    int32_t m_shrinkCount = 0;
};

// The flow area of a column: its NormalFlowReferenceArea child, else its FlowReferenceArea
// child, else null.
Area* getFlowReferenceArea(Area* column);
// The break the column's flow content asks for: auto, column, page, even-page or odd-page.
KvName getFlowBreakType(Area* column);
// The non-conditional spaces of a chain of only children in the column's flow, which every
// fragment of a split repeats.
KvLength getSingleChildChainSpace(Area* column);
// The weakest keep at a break opportunity inside the area, at most limit.
int32_t getViewportKeepStrength(Area* area, int32_t limit);

class GraphicArea : public AbsoluteReferenceArea {
    KV_DECLARE_TYPE(GraphicArea, AbsoluteReferenceArea, 0xccec5455u)

public:
    GraphicArea(KvDocument* owner, FObject* generatedBy) : AbsoluteReferenceArea(owner, generatedBy)
    {
        setAllPositions(KvLength(0.0f));
    }
    KvName getAreaName() const override { return KvName(KN_GraphicArea); }
    bool isGraphic() const override { return true; }
    KvPtr<Area> clone(bool deep) const override;
    // Loads and sizes the image, then places it in its viewport (which must have begun).
    void begin() override;
    void finish() override;

    // The image shown; null until one is loaded.
    DroGraphic::DRGraphicImage* getGraphicImage() const;
    // Whatever name is asked: a graphic holds one image.
    DroGraphic::DRGraphicImage* getGraphicImage(FPName) const override { return getGraphicImage(); }
    void setGraphicImage(DroGraphic::DRGraphicImage* image);
    // For a tree read from a file: loads the image its traits name, at its saved size.
    void reloadGraphicImage();

protected:
    ~GraphicArea() override = default;

private:
    KvPtr<KvRCObject> m_graphicImage;
};

class PageReferenceArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(PageReferenceArea, AbsoluteReferenceArea, 0x1e729199u)
};

class FOTable;

// One fragment of a table: the reference area of its rows, inside the table viewport
// (tables/TableArea.cpp).
class TableArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(TableArea, AbsoluteReferenceArea, 0x04c3b434u)

    // The parent when it is a table viewport.
    Area* getTableViewportArea() const;
    // In the separate model the viewport holds the table's border and padding.
    bool canHaveBorder() const override;
    bool canHavePadding() const override { return canHaveBorder(); }
    bool canHaveBackground() const override { return false; }
    bool isBorderSeparate() const override;
    int32_t getPageNumber() const override;
    int32_t getAbsPageNumber() const override;
    // The end of the last row in child order plus the block separation.
    DRLengthRange getContentAmount() const override;
    void finish() override;
    void refinish() override;
    KvPtr<Area> clone(bool deep) const override;

    FOTable* getFOTable() const;
    float getBlockSeparation() const;
    // The viewport's room less what a cut keeps below the rows (getRoomKeptAtCut).
    KvLength getAmountLimit(Area* requester) const override;
    // What a cut at the fragment's end keeps below its last row, the table's after border and
    // padding where retained and, with withSeparation, the separation; less what the spaces
    // just before the table can still shrink, which the room as laid out does not count.
    float getRoomKeptAtCut(bool withSeparation) const;
    Area* getFirstRowArea() const;
    Area* getLastRowArea() const;
    Area* getFirstHeaderRowArea() const;
    Area* getFirstBodyRowArea() const;
    Area* getFirstFooterRowArea() const;
    // The first cell of the first body row, where content carried to a new place is laid
    // out again; null when that row was cut at a break or holds a cell continued from above
    // (tables/TableReentry.cpp).
    Area* getCellToReenter() const;
    // A table's viewport, table, row or cell area on the way there, begun again, takes its
    // height from its content again; a table area places its remaining rows again.
    static void reopenForReentry(Area* area);
    Area* getRowArea(int32_t rowNumber) const;
    // The cell area covering the grid position in this fragment, or null.
    TableCellArea* getCellArea(int32_t row, int32_t column) const;
    int32_t getTableColumnCount() const;
    int32_t getTableRowCount() const;
    bool isFooterLast() const;
    bool hasCompleteLastRow() const;
    DRLengthRange getFooterRowsExtent() const;
    bool isBorderOverridden(DRSide side) const;
    void setBorderOverridden(DRSide side);
    void clearBorderOverridden() noexcept { m_borderOverridden = {}; }
    // The height from the table's block-progression-dimension and the rows' extent (from
    // first to last, all rows without them); unset without rows.
    KvLength computeTableHeight(const Area* first = nullptr, const Area* last = nullptr) const;
    // Places the rows: header, then (while filling, full false) the footer's reserve, body,
    // then (full) the footer.
    void layoutRowGroups(bool full, bool skipHeaderFooter);
    bool isKeptTogether() const { return false; }

    // ---- Breaks (tables/TableSplit.cpp) ------------------------------------------------------
    // Whether some row boundary of the fragment may take a break.
    bool hasBreakOpportunity() const;
    // Whether a body row after the fragment's first asks for a break before it.
    bool hasForcedRowBreak() const;
    // Cuts the fragment before the row where it breaks; the continuation fragment (with the
    // header and footer repeated), or null when the table stays whole.
    KvPtr<Area> splitAtBreak(KvNode* breakAt, bool force, bool modeFlag, int32_t keepLimit);
    // Whether the walk's current area lies in a header or footer row of the fragment.
    bool isWalkInHeaderOrFooter() const;
    // The row before which the fragment breaks, or null; breakType receives a forced break.
    Area* findBreakRow(KvNode* breakAt, KvName& breakType, bool force, bool modeFlag, int32_t keepLimit);
    // One scan of the rows against avail; refit re-fits the notes against a row and answers
    // true when the room grew and the search must start again.
    Area* scanForBreakRow(KvNode* breakAt, KvName& breakType, bool force, bool modeFlag, int32_t keepLimit, float avail,
                          const std::function<bool(Area*)>& refit);
    KvPtr<Area> createContinuation(Area* breakRow);
    // Cells of the fragment's last row that span below the cut end there; their rest goes on
    // in the cut row now first in next.
    void continueCellsAcrossCut(TableArea* next, TableRowArea* cut);
    // The header and footer formatted again into the continuation next.
    void repeatHeaderFooterRows(Area* next, FObject* header, FObject* footer);
    // always when unbreakable, else the table's keep-together.
    int32_t getKeepTogetherStrength() const;
    // The strength against a break just before the row.
    int32_t getKeepStrengthBeforeRow(const TableRowArea* row, bool omitHeader, bool omitFooter) const;
    // The forced break between an fo:table-row and the row before it.
    static KvName getBreakTypeBeforeRow(FObject* row);
    // The collapsed borders along the cut between the previous fragment (or none) and this
    // one resolved again: rows grow by the change, overridden cut edges carry the cells' width.
    void resolveCollapsedBordersAtBreak(TableArea* previous);
    // One side of the cells covering a row at a cut resolved again; the row grows, or where
    // its given height holds it, the fixed cells spanning it. endingInRow leaves out cells
    // that span below the row.
    void resolveRowAtCut(TableRowArea* row, DRSide side, bool endingInRow = false);
    // The collapsed borders where header and footer rows meet the body resolved again; rows
    // grow by the change.
    void resolveJunctionBorders();

    KvName getBreakType() const noexcept { return m_breakType; }
    void setBreakType(KvName type) noexcept { m_breakType = type; }
    int32_t getFragmentNumber() const noexcept { return m_fragmentNumber; }
    void setFragmentNumber(int32_t n) noexcept { m_fragmentNumber = n; }
    bool isHeaderFooterFormattedComplete() const noexcept { return m_headerFooterFormattedComplete; }
    bool isHeaderFooterFormattedAtBreak() const noexcept { return m_headerFooterFormattedAtBreak; }
    // While set, footer rows resolve their before borders without the body row above them.
    bool isFooterResolvedAlone() const noexcept { return m_footerResolvedAlone; }

private:
    // Sets the row's place from the running position and moves it on.
    void placeRow(Area* row, DRLengthRange& running) const;

    KvName m_breakType{KN_auto};
    std::array<uint8_t, 4> m_borderOverridden{}; // before, after, start, end
    bool m_headerFooterFormattedComplete = false;
    bool m_headerFooterFormattedAtBreak = false;
    bool m_footerResolvedAlone = false;
    int32_t m_fragmentNumber = 1;
    // The body row getRowArea last answered: searches start there (held, so that a row gone
    // since is only seen as gone).
    mutable KvPtr<Area> m_rowHint;
};

// Column and row-group areas carry a background only in the collapsing border model, and
// take the model from their table.
class TableColumnArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(TableColumnArea, AbsoluteReferenceArea, 0x465a9197u)

    bool isBorderSeparate() const override;
    bool canHaveBackground() const override { return !isBorderSeparate(); }
};

class TableColumnGroupArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(TableColumnGroupArea, AbsoluteReferenceArea, 0x1b37bb63u)

    bool canHaveBackground() const override { return true; }
};

// One row of one table fragment: the cells that start in it (tables/TableRowArea.cpp).
class TableRowArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(TableRowArea, AbsoluteReferenceArea, 0x8e164b61u)

    // Rows carry a background only in the collapsing model, where no cell spans into them.
    bool canHaveBackground() const override;
    bool canHaveSpecialBorder() const override { return true; }
    // Its own border part, or, in the collapsing models, the part the table area's special
    // border reaches.
    DRBorder* getBorder() override;
    bool isBorderSeparate() const override;
    // The largest extent of the cells, edges included.
    DRLengthRange getContentAmount() const override;
    KvLength getAmountLimit(Area* requester) const override;
    bool hasUnfinishedAreas() const override;
    // Baselines, heights across spans and the cells settled at the row's height.
    void finish() override;
    KvPtr<Area> clone(bool deep) const override;

    // The row group: fo:table-header, fo:table-body or fo:table-footer.
    bool isHeaderRow() const noexcept { return m_rowGroupType == KN_table_header; }
    bool isBodyRow() const noexcept { return m_rowGroupType == KN_table_body; }
    bool isFooterRow() const noexcept { return m_rowGroupType == KN_table_footer; }
    KvName getRowGroupType() const noexcept { return m_rowGroupType; }
    void setRowGroupType(KvName type) noexcept { m_rowGroupType = type; }
    int32_t getTableRowNumber() const noexcept { return m_rowNumber; }
    void setTableRowNumber(int32_t n) noexcept { m_rowNumber = n; }
    // The block-progression offset in the table area.
    const DRLengthRange& getRowPosition() const noexcept { return m_position; }
    void setRowPosition(const DRLengthRange& position) noexcept { m_position = position; }
    bool isSplit() const noexcept { return m_isSplit; }
    void setSplit(bool split) noexcept { m_isSplit = split; }
    const UnicodeString& getIdSuffix() const noexcept { return m_idSuffix; }
    void setIdSuffix(const UnicodeString& suffix) { m_idSuffix = suffix; }

    TableArea* getTableArea() const;
    TableCellArea* getCellArea(int32_t column) const;
    FObject* getRowGroupFO() const;
    bool hasCellSpanningFromAbove() const;
    bool hasCellSpanningBelow() const;
    TableRowArea* getNextRowInDisplayOrder() const;
    TableRowArea* getPreviousRowInDisplayOrder() const;
    // always when unbreakable, else the keep-together of its row (or row group).
    int32_t getRowKeepTogetherStrength() const;
    // A given height that a growth of the borders does not change.
    bool isHeightFixed(float growth) const;
    // ---- Row splitting (tables/RowSplit.cpp) -------------------------------------------------
    // Whether the row may be split at the room left (atBeforeEdge false), or the table broken
    // at its top (true: only cells spanning in from above count), by splitting copies of the
    // cells on trial; skipped is not tried. A row that cannot split even at threshold always
    // is marked unbreakable.
    bool canBreakInside(const Area* skipped, bool atBeforeEdge, int32_t threshold, bool modeFlag);
    // Splits the row where its cells' content breaks: the row's new continuation (after it in
    // its table area, every covering cell continued in it), or null when none was made.
    KvPtr<Area> splitRow(KvNode* breakAt, int32_t threshold, bool trial, bool modeFlag);
    // Splits only the last open cell of a continued row into the row's continuation.
    bool splitLastCell(KvNode* breakAt);
    // A cell laid out in this, the first part of a row cut before the cell started, goes on
    // in each later part: what passes its room, else nothing. Answers the row's last part.
    TableRowArea* continueCellInLaterParts(TableCellArea* cell);
    // The open cell of this part, continued, breaks before breakAt: the rest goes on in the
    // next part. Answers that part, or null when nothing was split.
    TableRowArea* continueCellAtBreak(TableCellArea* cell, FObject* breakAt);
    // The fragments of a split row, from the earliest marked split to this last one, take
    // the height of what they hold and settle their cells.
    void finishSplitFragments();

private:
    int32_t m_rowNumber = 0;
    DRLengthRange m_position{KvLength(0.0f)};
    bool m_isSplit = false;
    KvName m_rowGroupType;
    UnicodeString m_idSuffix;
};

class TableRowGroupArea : public AbsoluteReferenceArea {
    DR_DECLARE_AREA_KIND(TableRowGroupArea, AbsoluteReferenceArea, 0x617c8de1u)

    bool isBorderSeparate() const override;
    bool canHaveBackground() const override { return !isBorderSeparate(); }
};

} // namespace DroEngine
