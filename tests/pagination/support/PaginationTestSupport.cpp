/*
 * Runs a small FO document through a Formatter and hands the finished job to a test together with
 * its errors. The string builders put the document together, startJob loads it, starts formatting
 * and pulls pages, and Job keeps the formatter so that the trees stay readable afterwards. Errors
 * go from the formatter's queue into the job in the order they were raised, with a thrown one at
 * the end. The remaining functions walk the area tree or the FO tree and return borrowed pointers,
 * which are good only while the job holds its formatter.
 */
#include "pagination/support/PaginationTestSupport.h"

#include <sstream>

#include <gtest/gtest.h>

#include "AreaTree.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvError.h"
#include "fotree/FOFlows.h"

namespace DroEngine::test {

namespace {

// More pulls than that means the pull loops.
constexpr int kMaxPulls = 1000;

} // namespace

std::string utf8(const UnicodeString& text)
{
    std::string out;
    return text.toUTF8String(out);
}

// Null when the formatter has no area tree, which can be asked after a job that failed early.
Area* Job::areaRoot() const
{
    AreaTree* tree = formatter->getAreaTree();
    return tree ? tree->getAreaRoot() : nullptr;
}

// Builds a new list at every call, so tests keep the result in a local instead of calling it in a
// loop.
std::vector<Area*> Job::pages() const
{
    std::vector<Area*> out;
    Area* root = areaRoot();
    for (Area* a = root ? root->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea()) {
        // Children of the root that are not page viewports are passed over, so the indexes count
        // pages alone.
        if (kvCast<PageViewportArea>(a))
            out.push_back(a);
    }
    return out;
}

FOPageSequence* Job::sequence(size_t n) const
{
    FObject* root = formatter->getFOTree()->getRootFO();
    for (FObject* c = root ? kvCast<FObject>(root->getFirstChild()) : nullptr; c; c = c->getNextSiblingFO()) {
        // The counter goes down only when the cast succeeded, because && stops before it
        // otherwise. With n = 1 the first sequence lowers it to 0 and the second is returned.
        if (auto* s = kvCast<FOPageSequence>(c); s && n-- == 0)
            return s;
    }
    return nullptr;
}

// Popping empties the formatter's queue, while codes and messages grow in step, so the same index
// in both belongs to one error.
void Job::takeErrors()
{
    while (formatter->hasError()) {
        const KvError e = formatter->popError();
        codes.push_back(int(e.getCode()));
        messages.push_back(utf8(e.getMessage()));
    }
}

std::string document(const std::string& masters, const std::string& sequences)
{
    return "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:qvr='urn:x-droengine:fo-extensions'>"
           "<fo:layout-master-set>" +
           masters + "</fo:layout-master-set>" + sequences + "</fo:root>";
}

std::string simpleMaster(const std::string& name, const std::string& attributes, const std::string& regions)
{
    return "<fo:simple-page-master master-name='" + name + "' " + attributes + ">" + regions +
           "</fo:simple-page-master>";
}

// The extra content goes before the flow, where fo:title and static content belong in a page
// sequence.
std::string sequenceOf(const std::string& masterReference, const std::string& attributes, const std::string& content)
{
    return "<fo:page-sequence master-reference='" + masterReference + "' " + attributes + ">" + content +
           "<fo:flow flow-name='xsl-region-body'><fo:block/></fo:flow></fo:page-sequence>";
}

// Never lets a KvError out: a thrown one ends the run, sets fatal and becomes the last entry of
// the error lists. Callers must check those lists themselves.
Job startJob(const std::string& xml, bool pull)
{
    Job job;
    job.formatter = new Formatter();
    // Set before loading. Tests look into the FO tree after the pages are made, through sequence()
    // for example.
    job.formatter->setKeepDomTree(true);
    std::istringstream in(xml);
    try {
        job.formatter->getFOTree()->load(in);
        job.formatter->startFormatting();
        job.takeErrors();
        for (int i = 0; pull && i < kMaxPulls; ++i) {
            Area* page = job.formatter->nextPage();
            // Must be read before takeErrors empties the queue. A null page together with errors
            // does not end the loop; a null page without errors does.
            const bool hadErrors = job.formatter->hasError();
            job.takeErrors();
            if (!page && !hadErrors)
                break;
        }
    } catch (const KvError& e) {
        // Queued errors were raised before the thrown one, so they are collected first to keep the
        // order.
        job.takeErrors();
        job.fatal = true;
        job.codes.push_back(int(e.getCode()));
        job.messages.push_back(utf8(e.getMessage()));
    }
    return job;
}

Area* firstDescendantNamed(Area* area, KvNameEnum kind)
{
    // A child is tested before its own subtree, and that subtree before the next sibling. The
    // starting area itself is never the answer.
    for (Area* c = area ? area->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea()) {
        if (c->getAreaName() == kind)
            return c;
        if (Area* found = firstDescendantNamed(c, kind))
            return found;
    }
    return nullptr;
}

// An empty string stands for a null page as well as for a page without a master.
std::string masterOf(const Area* page)
{
    const FObject* master = page ? page->getFOPageMaster() : nullptr;
    // The cast is needed because getPropertyValue cannot be called on the const pointer that the
    // page hands out.
    return master ? utf8(const_cast<FObject*>(master)->getPropertyValue(FPName(KN_master_name)).getStringValue())
                  : std::string();
}

// Goes from the page to its first child, then over that area's children, whose FO region carries
// the name. It returns the first child of the match, one level below the area that names the
// region, and this can be null for a match without children.
Area* regionReference(Area* page, KvName regionName)
{
    Area* pageReference = page ? page->getFirstChildArea() : nullptr;
    for (Area* a = pageReference ? pageReference->getFirstChildArea() : nullptr; a; a = a->getNextSiblingArea()) {
        auto* region = kvCast<RegionFO>(a->getFORegion());
        if (region && region->getRegionName() == regionName)
            return a->getFirstChildArea();
    }
    return nullptr;
}

} // namespace DroEngine::test
