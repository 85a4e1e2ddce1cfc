#include "common/KvError.h"

#include <algorithm>
#include <iterator>

namespace {

// Codes after which the job cannot go on.
constexpr uint16_t kFatalCodes[] = {
    10242, // no page master for the next page: a page cannot be built without one
    10251, // pages keep coming without a region-body for the flow: page making never ends
    14337, // the option setting file is not one
    14341, // the job cannot start (no FO tree, no fo:root)
};

} // namespace

KvError::KvError(int code, const UnicodeString& message, const UnicodeString& source, int32_t line,
                 int32_t column, const UnicodeString& uri)
    : m_code(static_cast<uint16_t>(code)), m_line(line), m_column(column), m_message(message),
      m_source(source), m_uri(uri)
{
    m_message.toUTF8String(m_what);
}

void KvError::setMessage(const UnicodeString& message)
{
    m_message = message;
    m_what.clear();
    m_message.toUTF8String(m_what);
}

bool KvError::isFatalCode(int code) noexcept
{
    return std::find(std::begin(kFatalCodes), std::end(kFatalCodes), code) != std::end(kFatalCodes);
}

void KvError::throwFatalError() const
{
    if (isFatal())
        throw *this;
}

const char* KvError::what() const noexcept
{
    return m_what.c_str();
}
