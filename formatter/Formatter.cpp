#include "Formatter.h"

#include "font/DRFontManager.h"
#include "formatter/FContext.h"
#include "settings/DRSettings.h"

namespace DroEngine {

Formatter::Formatter() : Formatter(nullptr, false) {}

Formatter::Formatter(DRSettings* settings, bool keepExtraFonts)
{
    if (!settings) {
        m_settings = new DRSettings();
        return;
    }
    m_settings = settings;
    if (!keepExtraFonts) {
        if (DroFont::DRFontManager* fonts = settings->getFontManager())
            fonts->deleteExtraFontManager();
    }
}

Formatter::~Formatter()
{
    clearError();
}

void Formatter::setContext(FContext* context)
{
    m_context = context;
}

void Formatter::issueError(const KvError& error, bool forced)
{
    UnicodeString message = error.getMessage();
    if (message.isEmpty())
        message = UNICODE_STRING_SIMPLE("Formatting error.");

    KvError completed(error.getCode(), message, error.getSource(), error.getLineNumber(),
                      error.getColumnNumber(), error.getUri());
    completed.throwFatalError();

    // Content laid out again would repeat the reports of its first layout; a duplicate id is
    // the one error that only shows up then.
    if (error.getCode() != DRERR_DUPLICATE_ID && m_context && m_context->isReformatting() &&
        error.getErrorCategory() == DRERR_CATEGORY_FORMATTING)
        return;
    // The first pass has reported everything already.
    if (!forced && m_twoPassState == 2)
        return;
    pushError(completed);
}

void Formatter::pushError(const KvError& error)
{
    KvMutex hold(m_errorLock);
    m_errorQueue.push_back(error);
}

KvError Formatter::popError()
{
    KvMutex hold(m_errorLock);
    if (m_errorQueue.empty())
        return KvError();
    KvError error = std::move(m_errorQueue.front());
    m_errorQueue.pop_front();
    return error;
}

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
