/*
 * Maps area names to area classes and writes the finished tree as XML. The formatter's createArea
 * and the name-based createElementNS both end in the same switch, so an area has the same class
 * whichever way it was made; they differ in that only createArea can link it to a formatting
 * object. Both save overloads prepare a serializer and pass it to writeTree, which writes either
 * the whole document or one node inside the document element. The namespace name returned by
 * getAreaNamespace decides which elements become areas at all.
 */
#include "AreaTree.h"

#include "AreaRoot.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "areatree/UnknownArea.h"
#include "fotree/FObject.h"
#include "Formatter.h"
#include "common/KvNameEnum.h"
#include "common/KvXmlSerializer.h"
#include "common/KvXmlUtil.h"

namespace DroEngine {

namespace {

// Gives every area class the same signature and the common return type Area*, so a case in the
// switch below is one line. The result is a bare pointer from new; createArea and createElementNS
// put it into a KvPtr at once.
template <class T>
Area* make(KvDocument* owner, FObject* generatedBy)
{
    return new T(owner, generatedBy);
}

// The class of each area kind.
Area* makeArea(KvDocument* owner, KvName name, FObject* fo)
{
    // A new area class needs its case here, otherwise its name falls through to the default and
    // comes back as an UnknownArea.
    switch (static_cast<KvNameEnum>(name)) {
    case KN_AbsoluteViewportArea: return make<AbsoluteViewportArea>(owner, fo);
    case KN_AreaRoot: return make<AreaRoot>(owner, fo);
    case KN_BeforeFloatArea: return make<BeforeFloatArea>(owner, fo);
    case KN_BeforeFloatReferenceArea: return make<BeforeFloatReferenceArea>(owner, fo);
    case KN_BidiOverrideArea: return make<BidiOverrideArea>(owner, fo);
    case KN_BlockAnchorArea: return make<BlockAnchorArea>(owner, fo);
    case KN_BlockArea: return make<BlockArea>(owner, fo);
    case KN_BlockViewportArea: return make<BlockViewportArea>(owner, fo);
    case KN_ColumnReferenceArea: return make<ColumnReferenceArea>(owner, fo);
    case KN_ColumnruleArea: return make<ColumnruleArea>(owner, fo);
    case KN_FixedViewportArea: return make<FixedViewportArea>(owner, fo);
    case KN_FlowReferenceArea: return make<FlowReferenceArea>(owner, fo);
    case KN_FootnoteArea: return make<FootnoteArea>(owner, fo);
    case KN_FootnoteReferenceArea: return make<FootnoteReferenceArea>(owner, fo);
    case KN_FormArea: return make<FormArea>(owner, fo);
    case KN_FormFieldArea: return make<FormFieldArea>(owner, fo);
    case KN_GlyphArea: return make<GlyphArea>(owner, fo);
    case KN_GraphicArea: return make<GraphicArea>(owner, fo);
    case KN_GraphicViewportArea: return make<GraphicViewportArea>(owner, fo);
    case KN_InlineAnchorArea: return make<InlineAnchorArea>(owner, fo);
    case KN_InlineArea: return make<InlineArea>(owner, fo);
    case KN_InlineViewportArea: return make<InlineViewportArea>(owner, fo);
    case KN_LeaderArea: return make<LeaderArea>(owner, fo);
    case KN_LineArea: return make<LineArea>(owner, fo);
    case KN_ListBlockArea: return make<ListBlockArea>(owner, fo);
    case KN_ListItemArea: return make<ListItemArea>(owner, fo);
    case KN_ListItemBodyArea: return make<ListItemBodyArea>(owner, fo);
    case KN_ListItemLabelArea: return make<ListItemLabelArea>(owner, fo);
    case KN_MainReferenceArea: return make<MainReferenceArea>(owner, fo);
    case KN_MultiColumnReferenceArea: return make<MultiColumnReferenceArea>(owner, fo);
    case KN_NormalFlowReferenceArea: return make<NormalFlowReferenceArea>(owner, fo);
    case KN_PageReferenceArea: return make<PageReferenceArea>(owner, fo);
    case KN_PageViewportArea: return make<PageViewportArea>(owner, fo);
    case KN_RegionReferenceArea: return make<RegionReferenceArea>(owner, fo);
    case KN_RegionViewportArea: return make<RegionViewportArea>(owner, fo);
    case KN_RevisionbarArea: return make<RevisionbarArea>(owner, fo);
    case KN_SideFloatArea: return make<SideFloatArea>(owner, fo);
    case KN_SideNoteArea: return make<SideNoteArea>(owner, fo);
    case KN_SideNoteReferenceArea: return make<SideNoteReferenceArea>(owner, fo);
    case KN_SpanReferenceArea: return make<SpanReferenceArea>(owner, fo);
    case KN_TableAndCaptionArea: return make<TableAndCaptionArea>(owner, fo);
    case KN_TableArea: return make<TableArea>(owner, fo);
    case KN_TableCaptionArea: return make<TableCaptionArea>(owner, fo);
    case KN_TableCaptionViewportArea: return make<TableCaptionViewportArea>(owner, fo);
    case KN_TableCellArea: return make<TableCellArea>(owner, fo);
    case KN_TableColumnArea: return make<TableColumnArea>(owner, fo);
    case KN_TableColumnGroupArea: return make<TableColumnGroupArea>(owner, fo);
    case KN_TableRowArea: return make<TableRowArea>(owner, fo);
    case KN_TableRowGroupArea: return make<TableRowGroupArea>(owner, fo);
    case KN_TableViewportArea: return make<TableViewportArea>(owner, fo);
    // The flags are set in a second step, once the TextArea is fully constructed. The step also
    // runs when createElementNS passes no formatting object, so setUpFlagsFromFO has to cope with
    // a null one.
    case KN_TextArea: {
        Area* area = make<TextArea>(owner, fo);
        static_cast<TextArea*>(area)->setUpFlagsFromFO();
        return area;
    }
    // The other classes are built without the name, as the class implies it. UnknownArea stands
    // for many names and so must be told which one it carries.
    default: return new UnknownArea(owner, fo, name);
    }
}

} // namespace

// The new area belongs to this tree as its owner document but is not yet inserted anywhere. A null
// generatedBy is allowed and passes the assertion.
KvPtr<Area> AreaTree::createArea(KvName areaName, FObject* generatedBy)
{
    // Writes to an FO resolving its properties on entry are not counted: no area of it may
    // keep a read by then.
    DR_ASSERT(!generatedBy || !generatedBy->hasNodeFlag(FOFlag::resolvingOnEntry),
              "no area is made for an FO while it resolves its properties on entry");
    return KvPtr<Area>(makeArea(this, areaName, generatedBy));
}

KvPtr<KvElement> AreaTree::createElementNS(KvName namespaceUri, KvName prefix, KvName localName)
{
    // Elements of other namespaces stay ordinary elements of the base document. Within the area
    // namespace the prefix is not passed on, and an unrecognised local name gives an UnknownArea
    // instead of failing.
    if (namespaceUri != getAreaNamespace())
        return KvDocument::createElementNS(namespaceUri, prefix, localName);
    return KvPtr<KvElement>(makeArea(this, localName, nullptr));
}

Area* AreaTree::getAreaRoot() const
{
    // Returns null for an empty document and for a root that is no area. The test is isArea, not
    // the class AreaRoot, so a tree whose root is another kind of area returns that one.
    KvElement* root = getDocumentElement();
    return (root && root->isArea()) ? static_cast<Area*>(root) : nullptr;
}

namespace {

bool writeTree(AreaTree& tree, KvXmlSerializer* serializer, KvNode* node)
{
    // The header comment has to be set before anything is written, since it belongs at the head of
    // the output.
    serializer->setHeaderComment(AreaTree::getGeneratorComment());
    if (!node) {
        tree.KvDocument::save(serializer);
    } else {
        // For a single node the document element is opened and closed around it, so the result
        // still has one root but leaves out the node's siblings.
        tree.saveDocumentElement(serializer);
        tree.saveChildElement(serializer, node);
        tree.closeDocumentElement(serializer);
    }
    return serializer->endDocument();
}

} // namespace

UnicodeString AreaTree::getGeneratorComment()
{
    // The blanks keep the generator text apart from the comment marks on both sides.
    return UnicodeString(u" ") + Formatter::getGenerator() + UnicodeString(u" ");
}

bool AreaTree::save(const UnicodeString& path, KvNode* node)
{
    // An empty path and an output that cannot be set both return false before anything is
    // serialized; after that the result is what endDocument reports.
    if (path.isEmpty())
        return false;
    KvPtr<KvXmlSerializer> serializer = KvXmlUtil::createXmlSerializer();
    if (!serializer->setOutput(path))
        return false;
    return writeTree(*this, serializer.get(), node);
}

bool AreaTree::save(std::ostream& out, KvNode* node)
{
    KvPtr<KvXmlSerializer> serializer = KvXmlUtil::createXmlSerializer();
    serializer->setOutput(&out);
    return writeTree(*this, serializer.get(), node);
}

KvName AreaTree::getAreaNamespace()
{
    // Built on the first call and then reused, so the comparison made for each created element
    // does not construct the name again.
    static const KvName name(kAreaNamespaceUri);
    return name;
}

} // namespace DroEngine
