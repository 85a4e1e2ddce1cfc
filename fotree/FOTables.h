// The table FO classes: their content models, the state table layout keeps in them (the cell
// grid and column widths of a table, the place and spans of rows and cells) and their
// formatting hooks. The members that do layout are defined in tables/.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "common/KvLock.h"
#include "types/DRSide.h"
#include "fotree/FObject.h"
#include "tables/TableCellBorders.h"

namespace DroEngine {

class Area;
class DRLengthRange;
class TableArea;
class TableCellArea;
class FOTableCaption;
class FOTableCell;
class FOTableColumn;
class FOTableRow;

// The width record of one column: length, minimum, optimum and maximum in points (NaN while
// unset), and the weight automatic layout hands spare width by.
struct TableColumnInfo {
    float length = NAN;
    float minimum = NAN;
    float optimum = NAN;
    float maximum = NAN;
    float weight = 0.0f;

    static TableColumnInfo unset() noexcept { return TableColumnInfo(); }
    // All four widths w, weight 0.
    static TableColumnInfo fixed(float w) noexcept { return TableColumnInfo{w, w, w, w, 0.0f}; }
    // The length is known and the four widths agree within the float epsilon.
    bool isFixed() const noexcept;
};

// One side's border as collapsed-border resolution compares it (precedence is read apart:
// only the precedence model and the test of partial neighbours compare it).
struct BorderSnapshot {
    KvName style{KN_none};
    KvColor color{};
    KvLength width{};
};

// The four sides' borders of a table, column, row group or row, as the collapsing model reads
// them for every cell beside: kept at the property write count they were read at.
struct KeptBorders {
    std::array<BorderSnapshot, 4> sides{};
    uint64_t at = 0;
    uint8_t read = 0;
};

class FOTable : public FObject {
    FO_DECLARE_CLASS(FOTable, FObject, 0x997A1744u, KN_table)
    bool isBlock() const override { return true; }
    bool generatesReferenceArea() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0x2029)); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()

public:
    // Formatting: the border model, separations and layout choice, the columns and the first
    // part of the grid. Abort leaves no grid and no column records behind.
    void startFormatting() override;
    void endFormatting() override;
    void abortFormatting() override;

    // ---- Areas (tables/FOTableAreas.cpp) ------------------------------------------------
    // Creates, places and begins the row area of a row, or of the cell that starts a row
    // directly in a row group, in the current table area; null when there is none.
    Area* createRowArea(FObject* fo);
    // Ends the open row area.
    void closeRowArea();
    // The column and row-group areas that carry backgrounds, in front of the rows.
    void createColumnAndGroupAreas(Area* tableArea);
    // In the collapsing models the table area's content is pulled out by half the border.
    void setCollapsedTablePadding(Area* tableArea);
    // Formats the header and footer again into a fragment made by a break.
    void formatTableHeaderFooter(Area* tableArea);
    bool isOmitHeaderAtBreak() const;
    bool isOmitFooterAtBreak() const;
    // ---- The walk entering a fragment again (tables/TableReentry.cpp) --------------------
    // Whether a row after the re-entered one stays: the walk does not make it again.
    static bool keepsRowOnReentry(const Area* row);
    // Whether the walk entering fo is where a footer shown only at the end waits for the
    // bodies (the context's deferred-footer flag).
    static bool isFooterDeferredAt(FObject* fo);
    bool isHeaderEmptyAfterMarkerRetrieval() const noexcept { return m_headerEmptyAfterMarkerRetrieval; }
    // Entered again at the top of a single-column flow, the fragment is made only as far as
    // its column can take it and a margin: the cut carries the rest on, and the fragment
    // that holds it is entered again where it stands.
    // True when the walk enters the fragment again only to make the rows left (see below).
    bool limitRowsOnReentry(TableArea* table);
    // Whether the walk passes over this body row and every later one: the limit is reached.
    bool skipsRowOnReentry(const FOTableRow* row);
    // Whether the table fragment first in flow holds rows the walk has still to make; if so
    // the next entry of the fragment is marked as made for them alone.
    static bool resumeRowsLeftToMake(const Area* flow);

    // ---- Cell grid ------------------------------------------------------------------------
    // Places rows and cells. started is null when the table starts, else the fo:table-body,
    // fo:table-row or fo:table-cell whose start hook asks.
    void buildCellGrid(FObject* started);
    // Resolves the cell's column and spans, writes its slots from (row, column); the row and
    // column just past it.
    std::pair<int32_t, int32_t> assignCellPosition(FOTableCell* cell, int32_t row, int32_t startColumn);
    // Writes one slot under the grid lock; a placed cell met there is reported as overlapped.
    void placeCell(int32_t row, int32_t column, FOTableCell* cell);
    // The slot write itself (null frees the slot); true when it overlapped a placed cell.
    bool setGridSlot(int32_t row, int32_t column, FOTableCell* cell, bool reformatting);
    // Null outside the grid.
    FOTableCell* getCell(int32_t row, int32_t column) const;
    // Whether a cell in the row's slots (within the column count) starts above the row (above)
    // or ends below it: the row is looked up once.
    bool hasCellCrossingRow(int32_t row, bool above) const;
    // The slots a freed cell covers become free (those it still holds).
    void releaseCellSlots(FOTableCell* cell);
    // Drops the grid rows above n; the grid then has n rows.
    void truncateGrid(int32_t n);
    void clearCellGrid();
    int32_t getGridRowCount() const noexcept { return m_gridRowCount; }

    // Rows are numbered header, footer, bodies; visual order is header, bodies, footer.
    FObject* getRowGroupOfRow(int32_t row);
    // The row n rows further in visual order (up for n < 0); 0 once that leaves the table.
    int32_t stepRow(int32_t row, int32_t n);
    FOTableRow* findRowByNumber(int32_t n);
    bool isFirstVisualRow(int32_t row) const;
    bool isLastVisualRow(int32_t row);
    bool isFirstRowOfGroup(int32_t row);
    bool isLastRowOfGroup(int32_t row);
    FObject* getTableHeader() const;
    FObject* getTableFooter() const;
    FObject* getFirstTableBody() const;

    // Rows measured for automatic layout; 0 measures every row.
    int32_t getAutoLayoutLimit();

    // ---- Columns ----------------------------------------------------------------------------
    // One width record per column from the fo:table-column children.
    void setUpColumns();
    // The table side of proportional-column-width(factor): 0 while the unit is unknown (the
    // factor is added up), then factor times unit.
    KvLength getProportionalColumnWidth(float factor);
    void setProportionalUnit(float unit) noexcept { m_proportionalUnit = unit; }
    float getProportionalFactorSum() const noexcept { return m_proportionalFactorSum; }
    // The fo:table-column whose block of columns starts at the column with exactly that span,
    // else the first whose block starts there, else the first whose block covers it.
    FOTableColumn* findColumn(int32_t columnNumber, int32_t span);
    // The width of count columns from first, with the separations between them.
    KvLength getSpannedColumnsWidth(int32_t first, int32_t count) const;
    // The distance of the column's start from the table's content edge.
    KvLength getColumnOffset(int32_t column) const;
    // The last step of the table's start: every record gets its final width and the table
    // area (whose inline-progression range is the available width) the table's width.
    void setFinalColumnWidths(Area* tableArea);

    // ---- Automatic layout (tables/AutoLayout.cpp) ----------------------------------------
    // Measures the cells of the rows placed, up to the limit.
    void measureCellsForAutoLayout();
    // The cell's minimum and maximum content width and its weight.
    void measureCellForAutoLayout(FOTableCell* cell);
    // The cells' measurements gathered into the column records.
    void computeAutoColumnWidths();
    // Shares the width the table area's viewport offers; every record is fixed afterwards.
    void finishColumnWidths(Area* tableArea);
    // The viewport of a table without a width takes the table area's final width.
    void fitViewportToAutoWidth(Area* tableArea);
    // Border and padding a cell adds to its content's width.
    float getCellInlineEdge(FOTableCell* cell);

    // ---- Collapsed borders (tables/CollapsedBorders.cpp) ---------------------------------
    // In the collapsing models inset and outset are drawn as groove and ridge.
    void mapCollapsedInsetOutset(Area* area);
    // As the table area finishes: its own styles mapped, and no colour on the sides whose
    // border the cells took over.
    void finishCollapsedBorders(TableArea* tableArea);
    // After a header or footer re-walked into a fragment retrieved table markers: every cell
    // of the fragment takes its own borders back and is resolved again.
    void resolveBordersAfterRetrieval(TableArea* tableArea, bool header, bool footer);

    // ---- State ------------------------------------------------------------------------------
    bool isFixedLayout() const noexcept { return m_fixedLayout; }
    // Whether the flow cuts the table between its body rows while they are laid out, rather
    // than once it is finished.
    bool isCutWhileLaidOut() const noexcept { return m_cutWhileLaidOut; }
    // After a row end that found no cut, the fragment is tried again only once its content
    // has grown past this amount: keeps that forbid every break must not make each row
    // try the whole fragment again.
    struct CutRetry {
        int32_t fragment = 0;
        float content = 0.0f;
    };
    CutRetry& cutRetry() noexcept { return m_cutRetry; }
    // The fragment a cut while laid out opened again for the rows still to come (0: none).
    void setReopenedFragment(int32_t fragment) noexcept { m_reopenedFragment = fragment; }
    // A row cut inside before its later cells were laid out: they go to its first part, whose
    // page is kept from being handed out until the row's last cell is done.
    void holdPageOfRow(Area* row);
    // Releases it; given a row, only when that row's part is the one held.
    void releaseHeldPage(const FObject* row = nullptr);
    bool isWidthsFromSpecificationsOnly() const noexcept { return m_widthsFromSpecificationsOnly; }
    bool isSeparate() const noexcept { return m_separate; }
    float getInlineSeparation() const noexcept { return m_inlineSeparation; }
    float getBlockSeparation() const noexcept { return m_blockSeparation; }
    int32_t getColumnCount() const noexcept { return m_columnCount; }
    const std::vector<TableColumnInfo>& getColumns() const noexcept { return m_columns; }
    int32_t getRowsPlaced() const noexcept { return m_rowsPlaced; }
    int32_t getFirstFooterRow() const noexcept { return m_firstFooterRow; }
    int32_t getFirstBodyRow() const noexcept { return m_firstBodyRow; }
    bool isGridComplete() const noexcept { return m_gridComplete; }
    bool hasHeader() const noexcept { return m_hasHeader; }
    bool hasFooter() const noexcept { return m_hasFooter; }
    bool hasRetrievedTableMarkers() const noexcept { return m_retrievedTableMarkers; }
    // Whether an fo:marker lies anywhere below the table (its row groups are marked when one is
    // formatted).
    bool holdsMarkers() const;
    void setRetrievedTableMarkers() noexcept { m_retrievedTableMarkers = true; }
    bool isFooterEmptyAfterMarkerRetrieval() const noexcept { return m_footerEmptyAfterMarkerRetrieval; }
    bool isRepeatingRows() const noexcept { return m_repeatingRows; }
    void setRepeatingRows(bool repeating) noexcept { m_repeatingRows = repeating; }
    // The walk position where the table began; kept after its end, since a finished table is
    // still cut at breaks and its header and footer are formatted again from there.
    KvRCObject* getSavedWalkPosition() const noexcept { return m_savedWalkPosition.get(); }
    // At teardown: the saved position and the fragment entered again both hold the table.
    void releaseSavedWalkPosition() noexcept
    {
        m_savedWalkPosition = nullptr;
        m_reentryTable = nullptr;
    }
    // A fragment whose page is freed is not entered again; held, it would hold the table.
    void forgetReentryTable(const Area* fragment);
    // The saved walk position keeps no area: the table is cut from here on.
    void releaseSavedWalkAreas();
    // Decides isCutWhileLaidOut as the table starts, from the table and its page sequence.
    void decideCutWhileLaidOut();
    // Whether area lies in rows of a fragment a cut while laid out opened again.
    static bool standsInReopenedFragment(const Area* area);
    float getProportionalTotal() const noexcept { return m_proportionalTotal; }
    const KvLock& getGridLock() const noexcept { return m_gridLock; }

private:
    struct GridPass;
    // The table's inline-progression-dimension leaves the width to the content.
    bool isAutoInlineDimension();
    struct TrialResult {
        float tallest = 0.0f; // the largest content amount seen
        float width = 0.0f;   // the content's natural width, raised to the cell's own width
    };
    // Formats the cell's content into a trial area of the width, then removes it.
    TrialResult formatCellOnTrial(FOTableCell* cell, float trialWidth, const DRLengthRange& range);
    // The grid state of a formatting that starts again.
    void resetGrid();
    // The rows of a row group; false when the pass stops.
    bool placeRowsOfGroup(GridPass& pass, FObject* group, FObject* from);
    // The cells that stand directly in a row group; false when the pass stops.
    bool placeCellsOfGroup(GridPass& pass, FObject* group, FObject* from);
    // A row span that reaches past the group's last row is cut at it.
    void endRowGroup(int32_t lastRow);
    void growColumns(int32_t count);
    void setColumnWidth(int32_t index, float width);

    bool m_fixedLayout = false;
    bool m_cutWhileLaidOut = false;
    CutRetry m_cutRetry;
    int32_t m_reopenedFragment = 0;
    bool m_widthsFromSpecificationsOnly = false;
    bool m_separate = false;
    float m_inlineSeparation = 0.0f;
    float m_blockSeparation = 0.0f;
    int32_t m_columnCount = 0;
    int32_t m_rowsPlaced = 0;
    int32_t m_firstFooterRow = 0;
    int32_t m_firstBodyRow = 0;
    bool m_gridComplete = false;
    bool m_hasHeader = false;
    bool m_hasFooter = false;
    bool m_retrievedTableMarkers = false;
    bool m_headerEmptyAfterMarkerRetrieval = false;
    bool m_footerEmptyAfterMarkerRetrieval = false;
    bool m_repeatingRows = false;
    float m_proportionalUnit = 0.0f;
    float m_proportionalFactorSum = 0.0f;
    float m_proportionalTotal = 0.0f;
    // The walk position at the table's start (a copy of the context) and the context's
    // deferred-footer flag, given back at the end.
    KvPtr<KvRCObject> m_savedWalkPosition;
    bool m_savedDeferredFooter = false;
    // The fragment entered again with a limit, its column's height (0: no limit) and whether
    // the walk passed over rows.
    KvPtr<KvRCObject> m_reentryTable;
    KvPtr<KvRCObject> m_heldPage;
    const FObject* m_heldRow = nullptr;
    // The held page was still open (a column cut): its sequence keeps it open once finished.
    bool m_heldOpen = false;
    float m_reentryRoom = 0.0f;
    bool m_rowsLeftToMake = false;
    bool m_resumingRowsLeft = false;
    int8_t m_notesBelow = -1; // footnotes or floats below the table: 1, none: 0, not looked at: -1
    KvLock m_gridLock;
    std::map<int32_t, std::vector<KvPtr<FOTableCell>>> m_cellGrid;
    int32_t m_gridRowCount = 0;
    std::vector<TableColumnInfo> m_columns;

public:
    KeptBorders& keptBorders() const noexcept { return m_keptBorders; }

private:
    mutable KeptBorders m_keptBorders;
};

// The nearest fo:table ancestor, or null.
FOTable* getAncestorTable(FObject* fo);

class FOTableAndCaption : public FObject {
    FO_DECLARE_CLASS(FOTableAndCaption, FObject, 0xF7BC22F0u, KN_table_and_caption)
    bool isBlock() const override { return true; }
    UnicodeString getText() const override { return UnicodeString(char16_t(0x2029)); }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTY_LISTS()

public:
    // Formatting (tables/FOTableAndCaption.cpp): one area for both; a caption after the
    // table is skipped until the table has ended.
    void startFormatting() override;
    void endFormatting() override;
    // caption-side with start read as before and end as after.
    KvName getCaptionSide();
    // The first child after the markers when it is the caption, else null.
    FOTableCaption* getCaption() const;
    FOTable* getTable() const;
};

class FOTableCaption : public FObject {
    FO_DECLARE_CLASS(FOTableCaption, FObject, 0x56E82668u, KN_table_caption)
    bool generatesReferenceArea() const override { return true; }
    bool isTableCaption() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    KvNode* checkParent(KvNode* parent) override;
    FO_DECLARE_PROPERTY_LISTS()

public:
    // A viewport kept with the table and the caption's reference area in it.
    void startFormatting() override;
    void endFormatting() override;
    // The caption side of an fo:table-and-caption parent; the null name for any other parent.
    KvName getParentCaptionSide() const;
};

class FOTableColumn : public FObject {
    FO_DECLARE_CLASS(FOTableColumn, FObject, 0x1C16ABEAu, KN_table_column)
    bool isValidChild(KvNode*, KvNode*) override { return false; }
    KvNode* checkParent(KvNode* parent) override;
    FO_DECLARE_PROPERTY_LISTS()

public:
    // Resolved by the column set-up; 0 until then.
    int32_t getTableColumnNumber() const override { return m_columnNumber; }
    int32_t getNumberColumnsSpanned() const noexcept { return m_columnsSpanned; }
    int32_t getNumberColumnsRepeated() const noexcept { return m_columnsRepeated; }
    void setColumnPlace(int32_t number, int32_t spanned, int32_t repeated) noexcept
    {
        m_columnNumber = number;
        m_columnsSpanned = spanned;
        m_columnsRepeated = repeated;
    }

private:
    int32_t m_columnNumber = 0;
    int32_t m_columnsSpanned = 0;
    int32_t m_columnsRepeated = 0;

public:
    KeptBorders& keptBorders() const noexcept { return m_keptBorders; }

private:
    mutable KeptBorders m_keptBorders;
};

class FOTableHeaderFooter : public FObject {
    FO_DECLARE_BASE(FOTableHeaderFooter, FObject, 0xC5403EB9u)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    KvNode* checkParent(KvNode* parent) override;
    FO_DECLARE_PROPERTY_LISTS()

private:
    // Cells and retrieve-table-markers exclude each other among the children.
    bool m_hasCellChild = false;
    bool m_hasRetrieveTableMarkerChild = false;

public:
    KeptBorders& keptBorders() const noexcept { return m_keptBorders; }

private:
    mutable KeptBorders m_keptBorders;
};

class FOTableHeader : public FOTableHeaderFooter {
    FO_DECLARE_CLASS(FOTableHeader, FOTableHeaderFooter, 0x26D4B7B2u, KN_table_header)
    // The header's rows come first, with or without rows.
    int32_t getTableRowNumber() const override { return 1; }
};

class FOTableFooter : public FOTableHeaderFooter {
    FO_DECLARE_CLASS(FOTableFooter, FOTableHeaderFooter, 0x321211DCu, KN_table_footer)
    // The parent table's first footer row.
    int32_t getTableRowNumber() const override;
    // A footer omitted at breaks is formatted after the last body.
    void beforeFormatting() override;
    void endFormatting() override;
};

class FOTableBody : public FObject {
    FO_DECLARE_CLASS(FOTableBody, FObject, 0x841C7D6Au, KN_table_body)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    KvNode* checkParent(KvNode* parent) override;
    FO_DECLARE_PROPERTY_LISTS()

public:
    // The row number of the first row or cell; 0 while it has none. Once rows are freed, the
    // number the first had.
    int32_t getTableRowNumber() const override;
    void startFormatting() override;
    void endFormatting() override;
    // Before a row or cell of the body is freed.
    void keepFirstRowNumber()
    {
        if (m_firstRowNumber == 0)
            m_firstRowNumber = getTableRowNumber();
    }
    void forgetFirstRowNumber() noexcept { m_firstRowNumber = 0; }

private:
    int32_t m_firstRowNumber = 0;

public:
    KeptBorders& keptBorders() const noexcept { return m_keptBorders; }

private:
    mutable KeptBorders m_keptBorders;
};

class FOTableRow : public FObject {
    FO_DECLARE_CLASS(FOTableRow, FObject, 0x92B6FB08u, KN_table_row)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    KvNode* checkParent(KvNode* parent) override;
    FO_DECLARE_PROPERTY_LISTS()

public:
    // Set by the cell grid or by the row's area; 0 until then.
    int32_t getTableRowNumber() const override { return m_rowNumber; }
    virtual void setTableRowNumber(int32_t n) { m_rowNumber = n; }
    void beforeFormatting() override;
    void startFormatting() override;
    void endFormatting() override;

private:
    int32_t m_rowNumber = 0;

public:
    KeptBorders& keptBorders() const noexcept { return m_keptBorders; }

private:
    mutable KeptBorders m_keptBorders;
};

class FOTableCell : public FObject {
    FO_DECLARE_CLASS(FOTableCell, FObject, 0x45DAE4F4u, KN_table_cell)
    bool generatesReferenceArea() const override { return true; }
    bool isValidChild(KvNode* child, KvNode* previous) override;
    KvNode* checkParent(KvNode* parent) override;
    FO_DECLARE_PROPERTY_LISTS()

public:
    // Resolved by the cell grid; 0 until the cell is placed.
    int32_t getTableColumnNumber() const override { return m_columnNumber; }
    int32_t getTableRowNumber() const override { return m_rowNumber; }
    int32_t getNumberColumnsSpanned() const noexcept { return m_columnsSpanned; }
    int32_t getNumberRowsSpanned() const noexcept { return m_rowsSpanned; }
    void setTableColumnNumber(int32_t n) noexcept { m_columnNumber = n; }
    void setTableRowNumber(int32_t n) noexcept { m_rowNumber = n; }
    void setNumberColumnsSpanned(int32_t n) noexcept { m_columnsSpanned = n; }
    void setNumberRowsSpanned(int32_t n) noexcept { m_rowsSpanned = n; }
    bool isPlaced() const noexcept { return m_placed; }
    void setPlaced(bool placed) noexcept { m_placed = placed; }
    void startFormatting() override;
    void endFormatting() override;

    const TableCellBorders& getBorders() const noexcept { return m_borders; }
    TableCellBorders& getBorders() noexcept { return m_borders; }
    // Called by the property computation: the record from the cell's border and padding
    // properties of the four relative sides.
    void takeBordersFromProperties();

    // ---- Collapsed borders (tables/CollapsedBorders.cpp) ---------------------------------
    // A side's border: from the record for a cell, else from the FO's computed properties.
    static BorderSnapshot readBorder(FObject* fo, DroCommon::DRSide side);
    // 1 when a's border on sa wins, -1 when b's on sb does, 0 on a tie, -2 when both are
    // discarded (a missing FO counts as discarded; the tests read the width's conditionality).
    static int32_t compareBorders(FObject* a, DroCommon::DRSide sa, FObject* b, DroCommon::DRSide sb, bool precedence,
                                  bool testA, bool testB);
    // The first cell beside the cell on the side (after previous when given); row 0 derives
    // the row from the cell, firstBodyRow 0 means the fragment starts with the table.
    static FOTableCell* getNeighbourCell(FOTableCell* cell, DroCommon::DRSide side, FOTableCell* previous, int32_t row,
                                         int32_t firstBodyRow);
    static bool hasOpenNeighbourSlot(FOTableCell* cell, DroCommon::DRSide side, int32_t row, int32_t firstBodyRow);
    static bool isPartialNeighbour(FOTableCell* cell, DroCommon::DRSide side, FOTableCell* n, int32_t firstBodyRow);
    static bool neighboursDiffer(FOTableCell* cell, DroCommon::DRSide side, int32_t row, int32_t firstBodyRow);
    static bool isAtTableEdge(FOTableCell* cell, DroCommon::DRSide side);
    static bool isAtRowGroupEdge(FOTableCell* cell, DroCommon::DRSide side);
    static void copyBorderToCellArea(FObject* fo, DroCommon::DRSide side, TableCellArea* area, int32_t index);
    // Writes the winning border of each side into the cell area's record (collapsing models).
    void resolveCollapsedBorders(TableCellArea* area);
    // The after border width a cut at the fragment's end would give the cell area: its own,
    // its row's and group's and the table's edge, each discarded by its conditionality where
    // it goes on (cellGoesOn: the cell is cut inside, else the cut follows its row).
    KvLength getAfterWidthAtCut(const TableCellArea* area, bool cellGoesOn);

    // ---- Character alignment (tables/CharacterAlignment.cpp) ----------------------------
    // Lines the first line of the cell area up with the aligned cells above in its column
    // when its text-align is a string; on trial the line's width includes the alignment.
    void alignOnCharacter(Area* cellArea);

    // Automatic layout's measurements.
    float getMinContentWidth() const noexcept { return m_minContentWidth; }
    float getMaxContentWidth() const noexcept { return m_maxContentWidth; }
    float getWidthWeight() const noexcept { return m_widthWeight; }
    void setContentWidths(float minimum, float maximum, float weight) noexcept
    {
        m_minContentWidth = minimum;
        m_maxContentWidth = maximum;
        m_widthWeight = weight;
    }

private:
    // Character alignment: the cell's own space before and after the alignment string and
    // the largest of the aligned cells above it in its column.
    float m_alignBefore = 0.0f;
    float m_alignAfter = 0.0f;
    float m_largestAlignBefore = 0.0f;
    float m_largestAlignAfter = 0.0f;
    bool m_hasAlignment = false;
    bool m_placed = false;
    int32_t m_columnNumber = 0;
    int32_t m_rowNumber = 0;
    int32_t m_columnsSpanned = 0;
    int32_t m_rowsSpanned = 0;
    float m_minContentWidth = 0.0f;
    float m_maxContentWidth = 0.0f;
    float m_widthWeight = 0.0f;
    TableCellBorders m_borders;
};

} // namespace DroEngine
