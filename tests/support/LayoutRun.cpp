/*
 * Runs one document through a fresh Formatter and collects two texts, the dumped areas and the
 * error lines, which are joined with the errors last. Errors are drained after loading, after
 * starting and after each pull, so they keep their order. A thrown KvError ends the run but keeps
 * what was gathered before it. The document's folder is replaced in the joined text, so both parts
 * are covered.
 */
#include "support/LayoutRun.h"

#include "AreaTree.h"
#include "Formatter.h"
#include "common/KvError.h"
#include "common/KvXmlParser.h"
#include "fotree/FOTree.h"
#include "support/AreaDump.h"
#include "support/TestText.h"
#include "support/PagePull.h"

using namespace DroEngine;

namespace droengine_test {

namespace {

std::string errorLine(const KvError& e, const char* kind)
{
    // The position is written only when the line number is above zero.
    std::string line = std::string(kind) + ' ' + std::to_string(e.getCode());
    if (e.getLineNumber() > 0)
        line += " at " + std::to_string(e.getLineNumber()) + ':' + std::to_string(e.getColumnNumber());
    return line + ": " + utf8(e.getMessage()) + '\n';
}

void takeErrors(Formatter* formatter, std::string& errors)
{
    // popError removes each error as it is read, so a later call does not report it again.
    while (formatter->hasError())
        errors += errorLine(formatter->popError(), "error");
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The job of droformat without two passes: load, start, pull pages and hand each back.
void format(const std::filesystem::path& file, std::string& areas, std::string& errors)
{
    KvPtr<Formatter> formatter(new Formatter());
    FOTree* tree = formatter->getFOTree();
    bool fatal = false;
    try {
        tree->load(UnicodeString::fromUTF8(file.string()));
        // An error the parser only recorded is thrown here, so that it ends the run in the same
        // handler as a thrown one.
        if (tree->getParser()->hasError())
            throw tree->getParser()->getError();
        takeErrors(formatter.get(), errors);
        formatter->startFormatting();
        takeErrors(formatter.get(), errors);
        AreaTree* areaTree = formatter->getAreaTree();
        if (KvNode* root = areaTree->getDocumentElement())
            areas += dumpAreaLine(root) + '\n';
        const bool ended = pullPages(
            formatter.get(), [&](Area* page) { areas += dumpAreaSubtree(page, 1); },
            [&](Formatter* f) { takeErrors(f, errors); });
        if (!ended)
            errors += "the pull did not come to an end\n";
        formatter->setDoneFormatting(false);
    } catch (const KvError& e) {
        // Errors still queued came before the one that was thrown, so they are written first.
        takeErrors(formatter.get(), errors);
        errors += errorLine(e, "fatal");
        fatal = true;
    }
    // A document that broke off while formatting read on was formatted as far as it went.
    if (!fatal && tree->getParser() && tree->getParser()->hasError())
        errors += errorLine(tree->getParser()->getError(), "broken off");
    formatter->clearTrees();
}

} // namespace

std::string formatToDump(const std::filesystem::path& foFile)
{
    std::string areas, errors;
    format(std::filesystem::absolute(foFile), areas, errors);
    std::string dump = areas + errors;
    const std::string dir = std::filesystem::absolute(foFile).parent_path().lexically_normal().string();
    replaceAll(dump, "file://" + dir, "<dir>");
    replaceAll(dump, dir, "<dir>");
    return dump;
}

} // namespace droengine_test
