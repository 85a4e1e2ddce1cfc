// The area-tree document: bound to the formatter that formats into it, and the factory that
// turns an area kind (an element name) into an object of its area class.
#pragma once

#include <iosfwd>

#include "Area.h"
#include "common/KvDocument.h"

class KvXmlSerializer;

namespace DroEngine {

class Formatter;

// The namespace of area elements in saved area trees.
inline constexpr const char* kAreaNamespaceUri = "urn:x-droengine:area-tree";

class AreaTree : public KvDocument {
    KV_DECLARE_TYPE(AreaTree, KvDocument, 0xb775115cu)

public:
    AreaTree() : AreaTree(nullptr) {}
    // The formatter is a back pointer: the tree holds no reference on it.
    explicit AreaTree(Formatter* formatter) noexcept : m_formatter(formatter) {}
    AreaTree(const AreaTree&) = delete;
    AreaTree& operator=(const AreaTree&) = delete;

    Formatter* getFormatter() const noexcept { return m_formatter; }
    void setFormatter(Formatter* formatter) noexcept { m_formatter = formatter; }

    // A new area of the kind, owned by this document, not yet attached, holding a reference
    // on the generating FO (null when loading). A name that is no area kind (an abstract
    // class, an FO name) gives an UnknownArea keeping that name.
    KvPtr<Area> createArea(KvName areaName, FObject* generatedBy = nullptr);

    // The loader's factory: an element of the area namespace becomes the area of its local
    // name, made without FO; any other element stays a plain element.
    using KvDocument::createElementNS;
    KvPtr<KvElement> createElementNS(KvName namespaceUri, KvName prefix, KvName localName) override;

    // The document element when it is an area.
    Area* getAreaRoot() const;

    static KvName getAreaNamespace();

    // Reads a saved area-tree file, whole, through the loader's limits. Throws KvError when
    // the input cannot be read or is not well-formed; the name is not used.
    void load(std::istream& in, const UnicodeString& name = UnicodeString());
    void load(const UnicodeString& path);

    // Writes the area-tree file: the generator comment, then the whole tree, or, with a node,
    // the area root with its attributes holding only that node's subtree. An empty path
    // writes nothing. False when nothing was written or writing failed.
    bool save(const UnicodeString& path, KvNode* node = nullptr);
    bool save(std::ostream& out, KvNode* node = nullptr);
    // The text of the comment that heads a saved area tree.
    static UnicodeString getGeneratorComment();

protected:
    ~AreaTree() override = default;

private:
    Formatter* m_formatter;
};

} // namespace DroEngine
