#include "fotree/support/FOTestSupport.h"

#include <sstream>

#include "common/KvXmlParser.h"

namespace DroEngine::test {

std::vector<std::string> LoadedFO::messages() const
{
    std::vector<std::string> out;
    for (const KvError& e : errors)
        out.push_back(utf8(e.getMessage()));
    return out;
}

Formatter* sharedFormatter()
{
    static KvPtr<Formatter> formatter(new Formatter());
    return formatter.get();
}

namespace {

void finishLoad(LoadedFO& result)
{
    try {
        result.tree->loadAll();
        if (KvXmlParser* parser = result.tree->getParser(); parser && parser->hasError())
            result.errors.push_back(parser->getError());
    } catch (const KvError& e) {
        result.errors.push_back(e);
    }
}

void takeErrors(LoadedFO& result, std::vector<KvError>& into)
{
    std::vector<KvError> parserErrors;
    parserErrors.swap(into);
    while (result.formatter->hasError())
        into.push_back(result.formatter->popError());
    into.insert(into.end(), parserErrors.begin(), parserErrors.end());
}

} // namespace

LoadedFO loadFO(const std::string& xml)
{
    LoadedFO result;
    result.formatter = sharedFormatter();
    result.formatter->clearError();
    result.tree = new FOTree(result.formatter.get());
    std::istringstream in(xml);
    try {
        result.tree->load(in);
    } catch (const KvError& e) {
        result.errors.push_back(e);
        takeErrors(result, result.errors);
        return result;
    }
    finishLoad(result);
    takeErrors(result, result.errors);
    return result;
}

LoadedFO loadFOFile(const std::string& path)
{
    LoadedFO result;
    result.formatter = sharedFormatter();
    result.formatter->clearError();
    result.tree = new FOTree(result.formatter.get());
    try {
        result.tree->load(UnicodeString::fromUTF8(path));
    } catch (const KvError& e) {
        result.errors.push_back(e);
        takeErrors(result, result.errors);
        return result;
    }
    finishLoad(result);
    takeErrors(result, result.errors);
    return result;
}

std::string utf8(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string saveToString(FOTree* tree)
{
    std::ostringstream out;
    tree->save(out);
    return out.str();
}

} // namespace DroEngine::test
