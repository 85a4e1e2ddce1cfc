/*
 * Keeps what one formatting job needs (settings, context, FO tree, area tree) and the queue of
 * errors found on the way. Each tree points back to its formatter, so a tree that is replaced or
 * outlives this object is detached first, but only while it still names this formatter. Errors
 * enter through issueError, which fills in a missing message, position and URI, drops repeats and
 * passes the rest to pushError. They leave in order of arrival through popError. Access to the
 * queue goes through m_errorLock.
 */
#include "Formatter.h"

#include "AreaTree.h"
#include "EngineVersion.h"
#include "common/KvXmlParser.h"
#include "font/DRFontManager.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"
#include "settings/DRSettings.h"

namespace DroEngine {

Formatter::Formatter() : Formatter(nullptr, false) {}

// Without settings a new DRSettings is made and keepExtraFonts has no effect. Settings handed in
// lose their extra font manager unless keepExtraFonts is set.
Formatter::Formatter(DRSettings* settings, bool keepExtraFonts)
{
    if (!settings) {
        m_settings = new DRSettings();
    } else {
        m_settings = settings;
        if (!keepExtraFonts) {
            if (DroFont::DRFontManager* fonts = settings->getFontManager())
                fonts->deleteExtraFontManager();
        }
    }
    m_foTree = new FOTree(this);
    m_areaTree = new AreaTree(this);
}

Formatter::~Formatter()
{
    clearError();
    if (m_fastClose) {
        // Both trees stay allocated: the host asked to skip their teardown.
        if (m_foTree)
            m_foTree->addRef();
        if (m_areaTree)
            m_areaTree->addRef();
    }
    // A tree that someone else still holds must not report to a formatter that is gone.
    if (m_foTree && m_foTree->getFormatter() == this)
        m_foTree->setFormatter(nullptr);
    if (m_areaTree && m_areaTree->getFormatter() == this)
        m_areaTree->setFormatter(nullptr);
    m_renderPage = nullptr;
    m_settings = nullptr;
    m_context = nullptr;
    m_currentPage = nullptr;
    m_foTree = nullptr;
    m_areaTree = nullptr;
}

KvDocument* Formatter::getFODocument() const
{
    return m_foTree.get();
}

void Formatter::setFOTree(FOTree* tree)
{
    // The old tree is detached before the assignment below, which may drop the last reference to
    // it. Setting the tree already held skips this step.
    if (m_foTree && m_foTree != tree && m_foTree->getFormatter() == this)
        m_foTree->setFormatter(nullptr);
    m_foTree = tree;
    if (tree)
        tree->setFormatter(this);
}

void Formatter::setAreaTree(AreaTree* tree)
{
    if (m_areaTree && m_areaTree != tree && m_areaTree->getFormatter() == this)
        m_areaTree->setFormatter(nullptr);
    m_areaTree = tree;
    if (tree)
        tree->setFormatter(this);
}

void Formatter::setContext(FContext* context)
{
    m_context = context;
}

void Formatter::setSettings(DRSettings* settings)
{
    m_settings = settings;
}

DroFont::DRFontManager* Formatter::getFontManager() const
{
    return m_settings ? m_settings->getFontManager() : nullptr;
}

UnicodeString Formatter::getGenerator()
{
    UnicodeString text(u"DroEngine ");
    return text.append(UnicodeString::fromUTF8(engineVersion()));
}

void Formatter::issueError(const KvError& error, bool forced)
{
    UnicodeString message = error.getMessage();
    if (message.isEmpty())
        message = UNICODE_STRING_SIMPLE("Formatting error.");

    int32_t line = error.getLineNumber();
    int32_t column = error.getColumnNumber();
    UnicodeString uri = error.getUri();
    // An error that brings its own URI keeps its position untouched, since line and column would
    // refer to that document.
    if (uri.isEmpty() && m_foTree) {
        // Raised while the parser builds the tree: the parser stands at the cause.
        if (m_foTree->isLoading() && line == -1 && column == -1) {
            if (const KvXmlParser* parser = m_foTree->getParser()) {
                line = parser->getLineNumber();
                column = parser->getColumnNumber();
            }
        }
        uri = m_foTree->getDocumentUri();
    }

    KvError completed(error.getCode(), message, error.getSource(), line, column, uri);
    // Stands before the filters below, so an error that throws here gets out even while content is
    // laid out again or in the second pass.
    completed.throwFatalError();

    // Content laid out again would repeat the reports of its first layout; a duplicate id is
    // the one error that only shows up then.
    if (error.getCode() != DRERR_DUPLICATE_ID && m_context && m_context->isReformatting() &&
        error.getErrorCategory() == DRERR_CATEGORY_FORMATTING)
        return;
    // The first pass has reported everything already.
    if (!forced && isSecondPass())
        return;
    pushError(completed);
}

void Formatter::pushError(const KvError& error)
{
    KvMutex hold(m_errorLock);
    m_errorQueue.push_back(error);
}

// An empty queue gives a default KvError, so callers that must tell the two cases apart ask
// hasError first.
KvError Formatter::popError()
{
    KvMutex hold(m_errorLock);
    if (m_errorQueue.empty())
        return KvError();
    KvError error = std::move(m_errorQueue.front());
    m_errorQueue.pop_front();
    return error;
}

// Returns a copy made under the lock, which stays valid when another thread pops the entry.
KvError Formatter::getError() const
{
    KvMutex hold(m_errorLock);
    if (m_errorQueue.empty())
        return KvError();
    return m_errorQueue.front();
}

bool Formatter::hasError() const
{
    KvMutex hold(m_errorLock);
    return !m_errorQueue.empty();
}

void Formatter::clearError()
{
    KvMutex hold(m_errorLock);
    m_errorQueue.clear();
}

} // namespace DroEngine
