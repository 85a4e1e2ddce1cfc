// droformat: formats an FO document and writes its area tree.
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Area.h"
#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "SettingsOption.h"
#include "settings/DRSettings.h"
#include "common/KvError.h"
#include "common/KvLimits.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "common/KvXmlUtil.h"
#include "fotree/FOTree.h"

namespace {

enum ExitCode { kExitClean = 0, kExitErrors = 1, kExitCannotRun = 2 };

struct Options {
    std::string input;
    std::string output;
    std::string settings;
    std::string foTree;
    std::string areaTree;
    bool twoPass = false;
    bool quiet = false;
};

void printUsage(FILE* to)
{
    std::fputs(
        "usage: droformat INPUT.fo [-o OUT.xml] [-s SETTINGS.xml] [--fo-tree OUT.xml] [--two-pass] [--quiet]\n"
        "       droformat --area-tree SAVED.xml [-o OUT.xml]\n"
        "\n"
        "Formats an XSL-FO document and writes its area tree.\n"
        "\n"
        "  -o OUT.xml        write the area tree to OUT.xml ('-' for standard output)\n"
        "  -s SETTINGS.xml   load an option setting file before formatting\n"
        "  --fo-tree OUT.xml write the FO tree as loaded, for inspection ('-' for standard output)\n"
        "  --area-tree SAVED.xml  read a saved area tree in place of an FO document and write it again\n"
        "  --two-pass        format twice, so that forward references resolve\n"
        "  --quiet           print no progress\n"
        "  --help            show this text\n"
        "  --version         show the version\n"
        "\n"
        "Exit status: 0 clean, 1 errors were reported, 2 the job could not run.\n",
        to);
}

// Returns kExitClean when the options are complete, otherwise the exit code to stop with.
int parseArguments(int argc, char** argv, Options& opts, bool& stop)
{
    stop = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto needValue = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "droformat: %s needs a value\n", flag);
                return nullptr;
            }
            return argv[++i];
        };
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            printUsage(stdout);
            stop = true;
            return kExitClean;
        }
        if (!std::strcmp(arg, "--version")) {
            std::printf("droformat %s\n", DROENGINE_VERSION);
            stop = true;
            return kExitClean;
        }
        if (!std::strcmp(arg, "-o")) {
            const char* v = needValue(arg);
            if (!v) return kExitCannotRun;
            opts.output = v;
        } else if (!std::strcmp(arg, "-s")) {
            const char* v = needValue(arg);
            if (!v) return kExitCannotRun;
            opts.settings = v;
        } else if (!std::strcmp(arg, "--fo-tree")) {
            const char* v = needValue(arg);
            if (!v) return kExitCannotRun;
            opts.foTree = v;
        } else if (!std::strcmp(arg, "--area-tree")) {
            const char* v = needValue(arg);
            if (!v) return kExitCannotRun;
            opts.areaTree = v;
        } else if (!std::strcmp(arg, "--two-pass")) {
            opts.twoPass = true;
        } else if (!std::strcmp(arg, "--quiet")) {
            opts.quiet = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "droformat: unknown option '%s'\n", arg);
            return kExitCannotRun;
        } else if (opts.input.empty()) {
            opts.input = arg;
        } else {
            std::fprintf(stderr, "droformat: more than one input document given\n");
            return kExitCannotRun;
        }
    }
    if (!opts.areaTree.empty() && !opts.input.empty()) {
        std::fprintf(stderr, "droformat: more than one input document given\n");
        return kExitCannotRun;
    }
    if (!opts.areaTree.empty())
        opts.input = opts.areaTree;
    if (opts.input.empty()) {
        std::fprintf(stderr, "droformat: no input document given\n");
        printUsage(stderr);
        return kExitCannotRun;
    }
    return kExitClean;
}

std::string utf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Prints an error as "file:line:column: CODE message" (the position left out when unknown).
void printError(const std::string& file, const KvError& e)
{
    const std::string message = utf8(e.getMessage());
    if (e.getLineNumber() > 0)
        std::fprintf(stderr, "%s:%d:%d: %u %s\n", file.c_str(), e.getLineNumber(),
                     e.getColumnNumber() > 0 ? e.getColumnNumber() : 1, unsigned(e.getCode()), message.c_str());
    else
        std::fprintf(stderr, "%s: %u %s\n", file.c_str(), unsigned(e.getCode()), message.c_str());
}

// Prints and removes every error the formatter has queued; the number printed.
int printQueuedErrors(const std::string& file, DroEngine::Formatter* formatter)
{
    int count = 0;
    while (formatter->hasError()) {
        printError(file, formatter->popError());
        ++count;
    }
    return count;
}

// Where a file is written, for messages.
std::string outputName(const std::string& path)
{
    return path == "-" ? std::string("standard output") : path;
}

void printWriteFailure(const char* what, const std::string& path, const KvXmlSerializer* serializer)
{
    const std::string reason = serializer ? serializer->getFailureReason() : std::string();
    std::fprintf(stderr, "droformat: cannot write the %s to %s%s%s\n", what, outputName(path).c_str(),
                 reason.empty() ? "" : ": ", reason.c_str());
}

// True when the output names an input file itself (through any path or link): writing would
// truncate the document while it is still being read, or the settings the user keeps.
bool isInputFile(const std::string& input, const std::string& output)
{
    struct stat in {};
    struct stat out {};
    if (output.empty() || output == "-" || ::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0)
        return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Loads the input document into the FO tree: all of it when whole is set, else only its start
// (formatting reads on as it walks). The errors of the tree are queued on the formatter;
// false (after printing the error) when the input is not XML.
bool loadDocument(const std::string& path, DroEngine::FOTree* tree, bool whole, int& errorCount)
{
    try {
        tree->load(UnicodeString::fromUTF8(path));
        if (whole)
            tree->loadAll();
        if (tree->getParser()->hasError())
            throw tree->getParser()->getError();
    } catch (const KvError& e) {
        errorCount += printQueuedErrors(path, tree->getFormatter());
        printError(path, e);
        return false;
    }
    return true;
}

// Writes the area tree page by page as the pages come, so that each page can be freed once
// it is written.
class AreaTreeWriter {
public:
    bool open(const std::string& path, DroEngine::AreaTree* tree)
    {
        m_tree = tree;
        m_serializer = KvXmlUtil::createXmlSerializer();
        if (path == "-")
            m_serializer->setOutput(&std::cout);
        else if (!m_serializer->setOutput(UnicodeString::fromUTF8(path)))
            return false;
        m_serializer->setHeaderComment(DroEngine::AreaTree::getGeneratorComment());
        m_tree->saveDocumentElement(m_serializer.get());
        return !m_serializer->hasFailed();
    }
    // False once a write has failed.
    bool writePage(KvNode* page)
    {
        if (!m_serializer)
            return true;
        m_tree->saveChildElement(m_serializer.get(), page);
        return !m_serializer->hasFailed();
    }
    // Ends the document and closes the file; false when that or any write before failed.
    bool close()
    {
        if (!m_serializer)
            return true;
        m_tree->closeDocumentElement(m_serializer.get());
        return m_serializer->endDocument();
    }
    const KvXmlSerializer* serializer() const { return m_serializer.get(); }

private:
    DroEngine::AreaTree* m_tree = nullptr;
    KvPtr<KvXmlSerializer> m_serializer;
};

// Shows the pages done on a terminal; nothing when quiet or not on a terminal.
class Progress {
public:
    explicit Progress(bool quiet) : m_show(!quiet && isatty(fileno(stderr))) {}
    void page(int done)
    {
        if (m_show && done % 10 == 0) {
            std::fprintf(stderr, "\rdroformat: %d pages", done);
            m_shown = true;
        }
    }
    void end()
    {
        if (m_shown)
            std::fputc('\n', stderr);
        m_shown = false;
    }

private:
    bool m_show;
    bool m_shown = false;
};

// One pass of the job: start, then pull pages until there are none, handing each back once
// written. Errors are printed as they are queued. False (after printing) on a fatal error.
bool formatPass(const std::string& input, const std::string& output, DroEngine::Formatter* formatter, bool quiet,
                int& errorCount)
{
    AreaTreeWriter writer;
    Progress progress(quiet);
    try {
        formatter->startFormatting();
        errorCount += printQueuedErrors(input, formatter);
        if (!output.empty() && !writer.open(output, formatter->getAreaTree())) {
            printWriteFailure("area tree", output, writer.serializer());
            return false;
        }
        int pages = 0;
        // A page that still shows a number to be resolved later (a forward citation) waits,
        // with the pages after it, until the number is in or the document has ended.
        std::deque<KvPtr<DroEngine::Area>> waiting;
        auto writeReady = [&](bool all) {
            // Past the limit the oldest goes out as it stands, so that a document citing its
            // end from every page is not held whole.
            while (!waiting.empty() && (all || !waiting.front()->hasPendingContent() ||
                                        waiting.size() > size_t(kMaxPagesHeldForNumbers))) {
                KvPtr<DroEngine::Area> page = waiting.front();
                waiting.pop_front();
                if (!writer.writePage(page.get()))
                    return false;
                formatter->setDoneOutput(page.get());
                progress.page(++pages);
            }
            return true;
        };
        for (;;) {
            KvNode* page = formatter->nextPage();
            const int printed = printQueuedErrors(input, formatter);
            errorCount += printed;
            if (page) {
                waiting.emplace_back(static_cast<DroEngine::Area*>(page));
                if (!writeReady(false)) {
                    progress.end();
                    printWriteFailure("area tree", output, writer.serializer());
                    return false;
                }
                continue;
            }
            // Null with errors queued: the pull goes on from where it stopped.
            if (printed == 0)
                break;
        }
        if (!writeReady(true)) {
            progress.end();
            printWriteFailure("area tree", output, writer.serializer());
            return false;
        }
        formatter->setDoneFormatting(false);
    } catch (const KvError& e) {
        progress.end();
        errorCount += printQueuedErrors(input, formatter);
        printError(input, e);
        return false;
    }
    progress.end();
    if (!writer.close()) {
        printWriteFailure("area tree", output, writer.serializer());
        return false;
    }
    return true;
}

bool saveTree(const std::string& path, DroEngine::FOTree* tree)
{
    KvPtr<KvXmlSerializer> serializer = KvXmlUtil::createXmlSerializer();
    bool ok = true;
    if (path == "-")
        serializer->setOutput(&std::cout);
    else
        ok = serializer->setOutput(UnicodeString::fromUTF8(path));
    if (ok) {
        tree->save(serializer.get());
        ok = serializer->endDocument();
    }
    if (!ok)
        printWriteFailure("FO tree", path, serializer.get());
    return ok;
}

// Reads a saved area tree and writes it again. A file whose document element is no area root
// of the area namespace is refused.
int copyAreaTree(const Options& opts)
{
    KvPtr<DroEngine::AreaTree> tree(new DroEngine::AreaTree());
    try {
        tree->load(UnicodeString::fromUTF8(opts.areaTree));
    } catch (const KvError& e) {
        printError(opts.areaTree, e);
        return kExitCannotRun;
    }
    if (!kvCast<DroEngine::AreaRoot>(tree->getDocumentElement())) {
        std::fprintf(stderr, "droformat: %s holds no area tree\n", opts.areaTree.c_str());
        return kExitCannotRun;
    }
    if (opts.output.empty())
        return kExitClean;
    const bool written = opts.output == "-" ? tree->save(std::cout) : tree->save(UnicodeString::fromUTF8(opts.output));
    if (!written) {
        std::fprintf(stderr, "droformat: cannot write the area tree to %s\n", outputName(opts.output).c_str());
        return kExitCannotRun;
    }
    return kExitClean;
}

} // namespace

int main(int argc, char** argv)
{
    Options opts;
    bool stop = false;
    int rc = parseArguments(argc, argv, opts, stop);
    if (rc != kExitClean || stop)
        return rc;
    for (const std::string* out : {&opts.output, &opts.foTree}) {
        const char* overwritten = nullptr;
        if (isInputFile(opts.input, *out))
            overwritten = "the input document";
        else if (!opts.settings.empty() && isInputFile(opts.settings, *out))
            overwritten = "the settings file";
        if (overwritten) {
            std::fprintf(stderr, "droformat: %s is %s; it is not overwritten\n", out->c_str(), overwritten);
            return kExitCannotRun;
        }
    }

    if (!opts.areaTree.empty())
        return copyAreaTree(opts);

    KvPtr<DroEngine::DRSettings> settings(new DroEngine::DRSettings());
    int errorCount = 0;
    if (!opts.settings.empty() && !loadSettingsOption(opts.settings, *settings, errorCount))
        return kExitCannotRun;
    KvPtr<DroEngine::Formatter> formatter(new DroEngine::Formatter(settings.get()));
    KvPtr<DroEngine::FOTree> tree(formatter->getFOTree());
    if (opts.twoPass) {
        // The first pass reads the document with the parser the second pass reloads.
        tree->setParser(KvPtr<KvXmlParser>(new KvXmlParser()).get());
        formatter->prepareTwoPassFormatting(DroEngine::TwoPassState::kFirstPass);
    }
    // The FO tree written for inspection is the whole document; formatting reads on as it goes.
    if (!loadDocument(opts.input, tree.get(), !opts.foTree.empty(), errorCount))
        return kExitCannotRun;
    errorCount += printQueuedErrors(opts.input, formatter.get());

    if (!opts.foTree.empty() && !saveTree(opts.foTree, tree.get()))
        return kExitCannotRun;
    if (!opts.foTree.empty() && opts.output.empty())
        return errorCount ? kExitErrors : kExitClean;

    if (opts.twoPass) {
        // The first pass only collects ids and page numbers; its output is not written.
        if (!formatPass(opts.input, std::string(), formatter.get(), opts.quiet, errorCount))
            return kExitCannotRun;
        if (tree->getParser() && tree->getParser()->hasError())
            return kExitCannotRun;
        formatter->prepareTwoPassFormatting(DroEngine::TwoPassState::kSecondPass);
        errorCount += printQueuedErrors(opts.input, formatter.get());
    }
    if (!formatPass(opts.input, opts.output, formatter.get(), opts.quiet, errorCount))
        return kExitCannotRun;
    // A document that broke off was formatted as far as it went; its error is printed.
    if (tree->getParser() && tree->getParser()->hasError())
        return kExitCannotRun;
    formatter->clearTrees();
    return errorCount ? kExitErrors : kExitClean;
}
