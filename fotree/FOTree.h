// The FO document. While the XML parser reads an FO file into it, its element factory turns
// every element of the XSL-FO and extension namespaces into its FO class and its text-node
// factory makes text nodes of the FO tree; it also numbers the FOs and keeps the id map and
// the internal destinations that the whole formatting job shares.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/KvDocument.h"
#include "fotree/FObject.h"

namespace DroEngine {

class FContext;
class Formatter;

class FOTree : public KvDocument {
    KV_DECLARE_TYPE(FOTree, KvDocument, 0x2FDEDEEBu)

public:
    // The formatter receives the errors of the tree; it holds no reference from here.
    explicit FOTree(Formatter* formatter = nullptr);
    ~FOTree() override;

    // Tables keep the walk position they started at after they end (a finished table is cut
    // at breaks later), and that position holds FOs of this tree: the tree lists them and
    // has them let it go before it is taken apart, or table and position keep each other.
    void holdSavedWalkPosition(FObject* table);
    void releaseSavedWalkPositions();

    // The element factory: an FO for the known elements of the two FO namespaces, null (and
    // an error) for unknown ones, a plain element for any other namespace.
    KvPtr<KvElement> createElementNS(KvName namespaceUri, KvName prefix, KvName localName) override;
    // A plain element, never an FO.
    KvPtr<KvElement> createElementNS(KvName namespaceUri, KvName qualifiedName) override;
    // A TextFO under an FO, the library's text node elsewhere.
    KvPtr<KvNode> createTextNodeElement(const UnicodeString& text, KvNode* parent) override;
    // Queued on the formatter with its position, as the formatter's own errors are.
    void parserWarning(const KvError& warning) override;

    // The FO class of a known element, without the factory's checks and reports; null for
    // an unknown one.
    KvPtr<FObject> createFO(KvName namespaceUri, KvName localName);

    // The document element when it is fo:root, else null.
    FObject* getRootFO() const;

    Formatter* getFormatter() const noexcept { return m_formatter; }
    void setFormatter(Formatter* formatter) noexcept { m_formatter = formatter; }

    // The serial number for the next FO, advanced; used by FObject::setFOId.
    uint32_t takeNextFOId() noexcept { return m_nextFOId++; }
    uint32_t getNextFOId() const noexcept { return m_nextFOId; }

    // The FO carrying each id value.
    std::unordered_map<KvName, FObject*>& getIdMap() noexcept { return m_idMap; }
    FObject* findFOById(KvName id) const;

    // Records an internal destination of a link or bookmark for the check at the end of the
    // document. Nothing is recorded while the context re-formats (false), for an empty name
    // or in the second pass of two-pass formatting (true).
    bool addPendingDestination(FContext* context, const UnicodeString& destination);
    const std::vector<KvName>& getPendingDestinations() const noexcept { return m_pendingDestinations; }
    void clearPendingList() noexcept { m_pendingDestinations.clear(); }

private:
    void reportFactoryError(DREngineErrorCode code, const UnicodeString& argument);

    uint32_t m_nextFOId = 0;
    Formatter* m_formatter;
    std::unordered_map<KvName, FObject*> m_idMap;
    std::vector<KvName> m_pendingDestinations;
    std::unordered_map<FObject*, KvPtr<FObject>> m_savedPositionHolders;
};

} // namespace DroEngine
