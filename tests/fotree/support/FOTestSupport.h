// Loading FO documents from text into an FO tree of a formatter, and reading its errors.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Formatter.h"
#include "common/KvError.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"
#include "fotree/TextFO.h"

namespace DroEngine::test {

inline constexpr const char* kFONamespace = "http://www.w3.org/1999/XSL/Format";

// Documents from snippets. The start tag of fo:root, declaring the FO namespace as fo, the
// extension namespace as qvr and urn:example:other as x.
extern const std::string kRoot;
// A layout-master-set of one simple page master 'm' with a region body.
extern const std::string kMasters;
// A whole document: one page sequence on 'm' whose flow (with the attributes) holds the content.
std::string inFlow(const std::string& content, const std::string& flowAttributes = " flow-name='xsl-region-body'");

// The FOs of the element name in document order below from (from included), or the nth of
// them; null when there is none.
std::vector<FObject*> fosNamed(KvNode* from, KvNameEnum name);
FObject* findFO(KvNode* from, KvNameEnum name, int32_t nth = 0);
inline FObject* firstNamed(KvNode* from, KvNameEnum name) { return findFO(from, name); }
// The first text child of the FO; null when it has none.
TextFO* firstText(FObject* parent);

struct LoadedFO {
    KvPtr<Formatter> formatter;
    KvPtr<FOTree> tree;
    std::vector<KvError> errors;

    // The messages of the queued errors, as UTF-8, in order.
    std::vector<std::string> messages() const;
};

// Loads the whole document and takes every queued error off the formatter. An XML error that
// ends the loading is appended to the errors as well.
LoadedFO loadFO(const std::string& xml);
LoadedFO loadFOFile(const std::string& path);

// A formatter shared by the tests of a program; its settings are made once.
Formatter* sharedFormatter();
// A fresh formatter (with the shared settings) and its own FO tree.
KvPtr<Formatter> newFormatter();

std::string utf8(const UnicodeString& text);
// The FO tree written as XML.
std::string saveToString(FOTree* tree);

// The .fo files of a folder, sorted by name.
std::vector<std::filesystem::path> documentsIn(const std::filesystem::path& folder);
// Loads the document and checks what every load must give: the parser reached the end, every
// error has a code, a message and a position, and the tree can be written out.
void loadToTheEnd(const std::filesystem::path& file);

} // namespace DroEngine::test
