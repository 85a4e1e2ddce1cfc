// The error record of the engine: raised as an exception for fatal problems, queued for the
// host otherwise.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "common/KvObject.h"

class KvError : public std::exception {
public:
    KvError() = default;
    KvError(int code, const UnicodeString& message, const UnicodeString& source = UnicodeString(),
            int32_t line = -1, int32_t column = -1, const UnicodeString& uri = UnicodeString());

    // The 16-bit code; 0 means no error.
    uint16_t getCode() const noexcept { return m_code; }
    const UnicodeString& getMessage() const noexcept { return m_message; }
    // The function or FO that raised the error, e.g. "DroEngine::Formatter::startFormatting".
    const UnicodeString& getSource() const noexcept { return m_source; }
    // Source position in the document, -1 when unknown.
    int32_t getLineNumber() const noexcept { return m_line; }
    int32_t getColumnNumber() const noexcept { return m_column; }
    const UnicodeString& getUri() const noexcept { return m_uri; }

    void setCode(int code) noexcept { m_code = static_cast<uint16_t>(code); }
    void setMessage(const UnicodeString& message);
    void setSource(const UnicodeString& source) { m_source = source; }
    void setPosition(int32_t line, int32_t column) noexcept { m_line = line; m_column = column; }
    void setUri(const UnicodeString& uri) { m_uri = uri; }

    bool isError() const noexcept { return m_code != 0; }
    // The block of 1024 codes the code belongs to: 0x2800 for the errors of the FO tree and
    // its formatting (10240..11263), 0x3800 for settings and job errors.
    uint16_t getErrorCategory() const noexcept { return getErrorCategory(m_code); }
    static uint16_t getErrorCategory(int code) noexcept { return static_cast<uint16_t>(code & 0xFC00); }
    // Whether the code ends the job instead of being queued.
    bool isFatal() const noexcept { return isFatalCode(m_code); }
    static bool isFatalCode(int code) noexcept;
    // Throws a copy of this error when its code is fatal; returns otherwise.
    void throwFatalError() const;

    // The message as UTF-8.
    const char* what() const noexcept override;

private:
    uint16_t m_code = 0;
    int32_t m_line = -1;
    int32_t m_column = -1;
    UnicodeString m_message;
    UnicodeString m_source;
    UnicodeString m_uri;
    std::string m_what;
};
