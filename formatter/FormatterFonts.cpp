// The formatter's number formatting and font registration.
#include <vector>

#include "Area.h"
#include "Formatter.h"
#include "common/KvUri.h"
#include "common/KvUtil.h"
#include "common/KvValue.h"
#include "font/DRFontManager.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// One entry of a font-face src list: url(...) or local(...), maybe with format(...).
struct FontFaceEntry {
    bool local = false;
    // Stays false for an entry that is neither url(...) nor local(...). appendFontFace skips such
    // entries, except when it is the only one.
    bool valid = false;
    UnicodeString target;
    bool hasFormat = false;
    // Held in lower case, as parseFontFaceSrc stores it.
    UnicodeString format;
};

bool isSpace(UChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Trims, then removes one pair of equal quotes: "a.ttf" in double quotes becomes a.ttf, while a
// text that opens with a double and ends with a single quote keeps both. The length test stops a
// lone quote from counting as its own partner.
UnicodeString unquoted(UnicodeString text)
{
    text.trim();
    const int32_t n = text.length();
    if (n >= 2 && (text[0] == u'"' || text[0] == u'\'') && text[n - 1] == text[0])
        return UnicodeString(text, 1, n - 2);
    return text;
}

// Reads "name(argument)" at pos; false when there is no function there. Quotes inside the
// argument may hold parentheses and commas.
bool readFunction(const UnicodeString& text, int32_t& pos, UnicodeString& name, UnicodeString& argument)
{
    const int32_t n = text.length();
    // pos moves even when the function then returns false, so a caller that wants to try something
    // else has to restore it.
    while (pos < n && isSpace(text[pos]))
        ++pos;
    const int32_t nameStart = pos;
    while (pos < n && text[pos] != u'(' && text[pos] != u',' && !isSpace(text[pos]))
        ++pos;
    if (pos >= n || text[pos] != u'(' || pos == nameStart)
        return false;
    // For URL("a(1).ttf") the name becomes url and the argument a(1).ttf: the inner parenthesis is
    // passed over because the quote is still open there.
    name = UnicodeString(text, nameStart, pos - nameStart);
    name.toLower();
    const int32_t argStart = ++pos;
    UChar quote = 0;
    for (; pos < n; ++pos) {
        const UChar c = text[pos];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u')') {
            break;
        }
    }
    // Without a closing parenthesis the argument runs to the end of the text, and pos stays at the
    // end instead of stepping past it.
    argument = unquoted(UnicodeString(text, argStart, pos - argStart));
    if (pos < n)
        ++pos;
    return true;
}

// Skips to just after the next comma outside quotes and parentheses.
void skipToNextEntry(const UnicodeString& text, int32_t& pos)
{
    int32_t depth = 0;
    UChar quote = 0;
    for (; pos < text.length(); ++pos) {
        const UChar c = text[pos];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // A stray closing parenthesis must not make the depth negative, or the commas after it
            // would no longer count as separators.
            depth = depth > 0 ? depth - 1 : 0;
        } else if (c == u',' && depth == 0) {
            ++pos;
            return;
        }
    }
}

// Splits the list into entries, in order, and keeps unreadable ones as invalid so that the caller
// can see how many there were. The loop ends because skipToNextEntry moves past a comma or to the
// end of the text each round.
std::vector<FontFaceEntry> parseFontFaceSrc(const UnicodeString& text)
{
    std::vector<FontFaceEntry> entries;
    int32_t pos = 0;
    while (pos < text.length()) {
        FontFaceEntry entry;
        UnicodeString name, argument;
        if (readFunction(text, pos, name, argument) && (name == u"url" || name == u"local")) {
            entry.valid = true;
            entry.local = name == u"local";
            entry.target = argument;
            const int32_t afterFirst = pos;
            if (readFunction(text, pos, name, argument) && name == u"format") {
                entry.hasFormat = true;
                entry.format = argument;
                entry.format.toLower();
            } else {
                // What followed was no format(...), so reading resumes right after the first
                // function and skipToNextEntry passes over the rest of the entry.
                pos = afterFirst;
            }
        }
        entries.push_back(entry);
        skipToNextEntry(text, pos);
    }
    return entries;
}

// Array items are joined with single spaces, so url(a.ttf) and format(x) held as two items read as
// the one entry "url(a.ttf) format(x)".
UnicodeString srcText(const KvValue& src)
{
    if (!src.isArray())
        return src.getStringValue();
    UnicodeString text;
    for (int32_t i = 0; i < src.getArraySize(); ++i) {
        if (i > 0)
            text.append(u' ');
        text.append(src.getArrayItem(i).getStringValue());
    }
    return text;
}

} // namespace

UnicodeString Formatter::formatNumber(int64_t n, const UnicodeString& format, const UnicodeString& groupingSeparator,
                                      int32_t groupingSize, const KvLang& language, KvNameEnum letterValue)
{
    return KvUtil::formatNumber(n, format, groupingSeparator, groupingSize, language.getLocale(), letterValue);
}

// Short form without digit grouping: an empty separator, group size 0 and KN_auto as letter value.
UnicodeString Formatter::formatNumber(int64_t n, const UnicodeString& format, const KvLang& language)
{
    return formatNumber(n, format, UnicodeString(), 0, language, KN_auto);
}

// Returns the font manager's result, or -1 on failure. Failure can arrive in two ways, as a thrown
// KvError or as -1 with an error queued in the font manager; both end in issueError unless quiet
// is set.
int32_t Formatter::appendFont(const UnicodeString& path, FS_FontFileType type, const UnicodeString& family,
                              int32_t index, int32_t flags, bool quiet)
{
    DroFont::DRFontManager* fonts = getFontManager();
    if (!fonts)
        return -1;
    int32_t result = -1;
    try {
        result = fonts->appendFont(path, type, family, index, flags);
    } catch (const KvError& error) {
        // A font file that cannot be read counts as a failed registration.
        if (!quiet)
            issueError(error, false);
        return -1;
    }
    if (result != -1)
        return result;
    if (fonts->hasError()) {
        // Taken off the font manager's queue even when quiet, so that it does not turn up as the
        // error of a later registration.
        const KvError error = fonts->popError();
        if (!quiet)
            issueError(error, false);
    }
    return -1;
}

// Tries the entries in order and stops at the first one that registers. False means that none did,
// which includes an empty list.
bool Formatter::appendFontFace(const KvValue& src, const KvUri& base, const UnicodeString& family, int32_t index,
                               int32_t flags, Area* area)
{
    const bool list = src.isArray() || src.isText();
    const UnicodeString text = srcText(src);
    std::vector<FontFaceEntry> entries = list ? parseFontFaceSrc(text) : std::vector<FontFaceEntry>();
    // A plain fonts/a.ttf parses to exactly one invalid entry, and the whole text then becomes the
    // target. In a list of several entries an invalid one is just skipped.
    if (!list || (entries.size() == 1 && !entries[0].valid)) {
        // A single URL written without url(...).
        FontFaceEntry single;
        single.valid = true;
        single.target = unquoted(text);
        entries.assign(1, single);
    }
    for (const FontFaceEntry& entry : entries) {
        if (!entry.valid || entry.target.isEmpty())
            continue;
        FS_FontFileType type = FS_FONT_AUTO;
        if (entry.local) {
            type = FS_FONT_LOCAL;
        } else if (entry.hasFormat) {
            const int32_t known = DroFont::DRFontManager::getFontFileType(entry.format);
            // An unknown format costs only this entry. It is reported through the FO that
            // generated the area if there is one, else through issueError, and not at all without
            // an area.
            if (known < 0) {
                if (FObject* fo = area ? area->getGeneratedBy() : nullptr)
                    fo->reportError(DRERR_UNKNOWN_FONT_FORMAT, UnicodeString(u"format"), entry.format);
                else if (area)
                    issueError(KvError(DRERR_UNKNOWN_FONT_FORMAT, generateErrorMessage(DRERR_UNKNOWN_FONT_FORMAT,
                                                                                       UnicodeString(u"format"),
                                                                                       entry.format),
                                       UnicodeString(), -1, -1, UnicodeString()),
                               false);
                continue;
            }
            type = static_cast<FS_FontFileType>(known);
        }
        UnicodeString path = entry.target;
        if (!entry.local) {
            // Only local files are read: a URI of any other scheme is skipped like a failed entry.
            const KvUri uri(base, entry.target);
            if (uri.isAbsolute() && !uri.isFile())
                continue;
            path = uri.getLocalPath();
            if (path.isEmpty())
                continue;
        }
        // Not quiet: an entry that fails is reported even when a later one succeeds.
        if (appendFont(path, type, family, index, flags, false) >= 0)
            return true;
    }
    return false;
}

// Static form for callers that carry the formatter as an untyped pointer. The pointer must really
// be a Formatter, as the cast cannot check it; null drops the error.
void Formatter::issueErrorSt(const KvError& error, void* formatter)
{
    if (formatter)
        static_cast<Formatter*>(formatter)->issueError(error, false);
}

} // namespace DroEngine
