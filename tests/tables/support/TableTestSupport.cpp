/*
 * Wraps test content in a small FO document, loads it into a formatter's tree, and gives tests
 * ways to find nodes, run the job and read its errors. A document has to be loaded before anything
 * else is called on it, since lookups and formatting go through the tree and formatter set there.
 * Formatting moves queued errors into the document's own list, and the take functions then empty
 * both that list and the queue.
 */
#include "tables/support/TableTestSupport.h"

#include <sstream>

#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "properties/FPName.h"

namespace DroEngine::test {

namespace {

// Depth-first search in which a node is tested before its children. The index is shared by
// reference through the recursion and drops only on a name match, so with index 1 the first match
// lowers it to 0 and the second is returned, even if it is nested in the first.
FObject* findIn(KvNode* node, KvName name, int& index)
{
    for (KvNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (auto* fo = kvCast<FObject>(child); fo && fo->getFOName() == name && index-- == 0)
            return fo;
        if (FObject* found = findIn(child, name, index))
            return found;
    }
    return nullptr;
}

std::string utf8(const UnicodeString& text)
{
    std::string out;
    return text.toUTF8String(out);
}

// Errors gathered by format() come before those still queued. Both sources end up empty, so
// takeCodes() right after takeMessages() finds nothing.
std::vector<KvError> takeErrors(const TableDocument& doc)
{
    std::vector<KvError> out;
    out.swap(doc.errors);
    while (doc.formatter->hasError())
        out.push_back(doc.formatter->popError());
    return out;
}

} // namespace

FObject* TableDocument::find(KvNameEnum name, int index) const
{
    return findIn(tree, KvName(name), index);
}

std::vector<std::string> TableDocument::takeMessages() const
{
    std::vector<std::string> out;
    for (const KvError& e : takeErrors(*this))
        out.push_back(utf8(e.getMessage()));
    return out;
}

std::vector<int> TableDocument::takeCodes() const
{
    std::vector<int> out;
    for (const KvError& e : takeErrors(*this))
        out.push_back(static_cast<int>(e.getCode()));
    return out;
}

void TableDocument::format() const
{
    formatter->startFormatting();
    for (int pulls = 0; pulls < 1000; ++pulls) {
        Area* page = formatter->nextPage();
        // A pull stops early to hand queued errors to the host.
        const bool hadErrors = formatter->hasError();
        // hadErrors is read before this loop drains the queue; read afterwards it would be false,
        // and a null page from an early stop would end the run.
        while (formatter->hasError())
            errors.push_back(formatter->popError());
        // Pages are not handed back, so that the FO tree stays whole for the checks.
        if (!page && !hadErrors)
            return;
    }
    ADD_FAILURE() << "the job did not end";
}

// The content is pasted in unescaped, so it must be well-formed XML; it can use the fo and qvr
// prefixes declared on the root.
std::string inFlow(const std::string& content)
{
    return std::string("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:qvr='") + kExtensionNamespaceUri +
           "'>"
           "<fo:layout-master-set><fo:simple-page-master master-name='p' page-width='400pt' page-height='600pt'>"
           "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference='p'><fo:flow flow-name='xsl-region-body'>" +
           content + "</fo:flow></fo:page-sequence></fo:root>";
}

TableDocument loadDocument(const std::string& xml)
{
    TableDocument doc;
    doc.formatter = KvPtr<Formatter>(new Formatter());
    doc.tree = doc.formatter->getFOTree();
    std::istringstream in(xml);
    doc.tree->load(in);
    doc.tree->loadAll();
    return doc;
}

// Appends to out without clearing it. A child that is not an area is skipped with its whole
// subtree, and an outer table precedes the tables nested in it.
void collectTables(KvNode* node, std::vector<TableArea*>& out)
{
    for (KvNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (!child->isArea())
            continue;
        Area* area = static_cast<Area*>(static_cast<KvElement*>(child));
        if (TableArea* table = kvCast<TableArea>(area))
            out.push_back(table);
        collectTables(area, out);
    }
}

} // namespace DroEngine::test
