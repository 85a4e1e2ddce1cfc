// Formatting small page-sequence documents in tests: the job run as a host runs it, its pages
// kept, its errors collected in order (a fatal one included).
#pragma once

#include <string>
#include <vector>

#include "Area.h"
#include "Formatter.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTree.h"

namespace DroEngine::test {

struct Job {
    KvPtr<Formatter> formatter;
    std::vector<std::string> messages;
    std::vector<int> codes;
    bool fatal = false;

    FContext* context() const { return formatter->getFContext(); }
    Area* areaRoot() const;
    // The pages made so far, in order.
    std::vector<Area*> pages() const;
    // The n-th page sequence of the document (0 the first).
    FOPageSequence* sequence(size_t n = 0) const;
    // Takes the errors queued since the last call.
    void takeErrors();
};

// The document around its parts: masters inside fo:layout-master-set, then the page
// sequences as given.
std::string document(const std::string& masters, const std::string& sequences);
// A simple page master with a region-body, and a page sequence with one empty flow.
std::string simpleMaster(const std::string& name, const std::string& attributes = "",
                         const std::string& regions = "<fo:region-body/>");
std::string sequenceOf(const std::string& masterReference, const std::string& attributes = "",
                       const std::string& content = "");

// Loads the document and starts the job; with pull, also pulls every page.
Job startJob(const std::string& xml, bool pull = true);

// The first area of that class below area, depth first, or null.
Area* firstDescendantNamed(Area* area, KvNameEnum kind);

// The region reference area of the page whose region has the name, or null.
Area* regionReference(Area* page, KvName regionName);

// The master-name of the page's master.
std::string masterOf(const Area* page);
std::string utf8(const UnicodeString& text);

} // namespace DroEngine::test
