// Markers and their retrieval.
#pragma once

#include <vector>

#include "common/KvObject.h"
#include "fotree/FObject.h"
#include "text/DRBidiManager.h"

namespace DroEngine {

class FOMarker : public FObject {
    FO_DECLARE_CLASS(FOMarker, FObject, 0xB9BE9A62u, KN_marker)
    bool isMarker() const override { return true; }
    // A marker holds whatever its retrieval point will take; that is checked on retrieval.
    bool isValidChild(KvNode*, KvNode*) override { return true; }
    bool canHaveText() const override { return true; }
    FO_DECLARE_PROPERTIES()

public:
    // Registers the marker in the context's marker list (pruning what no retrieval can choose
    // any more) with the page its parent's area lies on; its children are not formatted here.
    void startFormatting() override;
    void endFormatting() override;
    void abortFormatting() override;
    // Not inside a float, a footnote or another marker.
    KvNode* checkParent(KvNode* parent) override;

    // The pages (and table fragments) the marker's parent covers grow as the parent's areas
    // finish or move: for an area that holds markers, and with recurse for the areas inside it,
    // pageNumber (when not 0) standing for a page the area moved to.
    static void updateMarkerSpans(Area* area, bool recurse, int32_t pageNumber);
    // Content formatted away from its parent: folio prefixes and suffixes, index separators,
    // prefixes and suffixes, and (unless excluded) markers.
    static bool isMarkerLike(const FObject* fo, bool excludeMarker);
    // Table content repeated on a later fragment (header or footer rows, repeated cells).
    static bool isRepeatedTableContent(const Area* area);
    // The absolute page an area will stand on: content laid out ahead, in a flow not yet on a
    // page of its own, still hangs under the page its flow came from.
    static int32_t getLandingPage(const Area* area);
    // A table area's fragment number: its place in its continued chain, from 1; 0 for null.
    static int32_t getFragmentNumber(const Area* tableArea);

    KvName getMarkerClassName() const noexcept { return m_markerClassName; }
    void setMarkerClassName(KvName name) noexcept { m_markerClassName = name; }
    int32_t getFirstPage() const noexcept { return m_firstPage; }
    int32_t getLastPage() const noexcept { return m_lastPage; }
    int32_t getFirstFragment() const noexcept { return m_firstFragment; }
    int32_t getLastFragment() const noexcept { return m_lastFragment; }
    void setPages(int32_t first, int32_t last) noexcept
    {
        m_firstPage = first;
        m_lastPage = last;
    }
    void setFragments(int32_t first, int32_t last) noexcept
    {
        m_firstFragment = first;
        m_lastFragment = last;
    }
    FObject* getEnclosingTable() const noexcept { return m_enclosingTable; }
    void setEnclosingTable(FObject* table) noexcept { m_enclosingTable = table; }

private:
    void registerInList(FContext* ctx);
    void markTableAncestors();
    static void updateFromArea(Area* area, int32_t pageNumber);

    KvName m_markerClassName;
    int32_t m_firstPage = 0;
    int32_t m_lastPage = 0;
    int32_t m_firstFragment = 0;
    int32_t m_lastFragment = 0;
    FObject* m_enclosingTable = nullptr;
    KvPtr<DroText::DRBidiManager> m_bidiManager;
    bool m_bidiPushed = false;
};

class FORetrieveMarker : public FObject {
    FO_DECLARE_CLASS(FORetrieveMarker, FObject, 0x3E683B62u, KN_retrieve_marker)
    bool isNeutral() const override { return true; }
    bool isRetrieveMarker() const override { return true; }
    bool isValidChild(KvNode*, KvNode*) override { return false; }
    FO_DECLARE_PROPERTIES()

public:
    // Chooses a registered marker by class, position and boundary and formats its children
    // here, the marker standing under this FO meanwhile.
    void startFormatting() override;
    KvNode* checkParent(KvNode* parent) override;

    // What a retrieval chooses from markers (oldest first) on the page of absolute number
    // page: null when nothing qualifies.
    struct Query {
        KvName className;
        KvName position;
        KvName boundary;
        int32_t page = 0;
        bool blankPage = false;
        int32_t sequenceFirstPage = 0;
    };
    static FOMarker* selectMarker(const std::vector<KvPtr<FObject>>& markers, const Query& query);
    // The name of the area attribute that keeps retrieved markers alive with their areas.
    static KvName markerKeeperName();
};

class FORetrieveTableMarker : public FObject {
    FO_DECLARE_CLASS(FORetrieveTableMarker, FObject, 0x08E20CBEu, KN_retrieve_table_marker)
    bool isNeutral() const override { return true; }
    bool isRetrieveMarker() const override { return true; }
    bool isValidChild(KvNode*, KvNode*) override { return false; }
    FO_DECLARE_PROPERTIES()

public:
    // In a table it takes a row number of its own, given by the cell grid; 0 until then.
    int32_t getTableRowNumber() const override { return m_rowNumber; }
    void setTableRowNumber(int32_t n) noexcept { m_rowNumber = n; }
    // Tells its table that table markers are retrieved in it, and retrieves one by its
    // position within the table fragment.
    void startFormatting() override;
    // Only in a table header or footer.
    KvNode* checkParent(KvNode* parent) override;

private:
    int32_t m_rowNumber = 0;
};

// Formats the children of marker in place of retriever (under which the marker stands
// meanwhile); whatever happens, the marker goes back where it stood. False when the marker
// has nothing to retrieve there.
bool formatRetrievedMarker(FObject* retriever, FOMarker* marker, bool tableRetrieval);

} // namespace DroEngine
