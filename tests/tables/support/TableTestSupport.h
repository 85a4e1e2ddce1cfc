// Table documents for the table tests: a table (or any flow content) in a minimal document,
// loaded into a formatter's FO tree, with the FOs found by element name and the queued
// errors read off as messages.
#pragma once

#include <string>
#include <vector>

#include "Formatter.h"
#include "common/KvError.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTables.h"
#include "fotree/FOTree.h"

namespace DroEngine::test {

struct TableDocument {
    KvPtr<Formatter> formatter;
    FOTree* tree = nullptr;
    // Errors taken off the formatter while the job ran.
    mutable std::vector<KvError> errors;

    // The index-th FO of the element name in document order, or null.
    FObject* find(KvNameEnum name, int index = 0) const;
    template <class T>
    T* find(KvNameEnum name, int index = 0) const
    {
        return kvCast<T>(find(name, index));
    }
    FOTable* table(int index = 0) const { return find<FOTable>(KN_table, index); }
    FOTableCell* cell(int index) const { return find<FOTableCell>(KN_table_cell, index); }
    // Takes every error reported so far.
    std::vector<std::string> takeMessages() const;
    std::vector<int> takeCodes() const;
    // Runs the whole job: every page pulled and handed back.
    void format() const;
};

// Every table area (fragment) below node, in document order.
void collectTables(KvNode* node, std::vector<TableArea*>& out);

// The flow content in a document of one page master.
std::string inFlow(const std::string& content);
TableDocument loadDocument(const std::string& xml);
inline TableDocument loadInFlow(const std::string& content)
{
    return loadDocument(inFlow(content));
}

} // namespace DroEngine::test
