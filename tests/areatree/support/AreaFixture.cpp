/*
 * Makes FOs, gives them values and turns a saved area tree back into text for comparison. A value
 * enters an FO in one of three ways: straight into its specified values, as an override, or as
 * attribute text that is then evaluated. The saved form is parsed as a plain document, so the dump
 * shows what was written.
 */
#include "areatree/support/AreaFixture.h"

#include <sstream>

#include "common/KvDocument.h"
#include "support/AreaDump.h"

namespace DroEngine::test {

KvPtr<FObject> AreaFixture::makeFO(KvNameEnum element)
{
    KvPtr<FObject> fo = foTree->createFO(getFONamespaceUri(), KvName(element));
    // Not an ASSERT, which needs a void function; a null FO is still returned to the caller.
    EXPECT_TRUE(fo) << "no FO class";
    return fo;
}

void AreaFixture::specify(FObject* fo, KvNameEnum property, const KvValue& value)
{
    KvMutex lock(fo->getSpecifiedLock());
    fo->getSpecifiedValues()->setNamedItem(KvName(property), value);
}

void AreaFixture::compute(FObject* fo, KvNameEnum property, const KvValue& value)
{
    fo->setOverrideValue(FPName(KvName(property)), value);
}

void AreaFixture::write(FObject* fo, KvNameEnum property, const char16_t* text)
{
    const FPName name(property);
    fo->setAttributeEx(name.getNamespaceUri(), name.getPrefix(), name.getLocalName(), UnicodeString(text));
    fo->validatePropertyValue(name);
}

std::string savedDump(AreaTree* tree, KvNode* node)
{
    std::ostringstream out;
    EXPECT_TRUE(tree->save(out, node));
    // A plain document: its elements are no areas, so nothing is computed on reading.
    KvPtr<KvDocument> plain(new KvDocument());
    std::istringstream in(out.str());
    plain->load(in);
    plain->loadAll();
    std::string dump;
    for (KvNode* n = plain->getFirstChild(); n; n = n->getNextSibling())
        dump += droengine_test::dumpAreaSubtree(n);
    return dump;
}

} // namespace DroEngine::test
