/*
 * Runs one thread that reads finished areas against another that sets traits on open areas of the
 * same tree. The first page holds areas with known values and the second the ones that keep
 * changing; both groups share one block FO, whose values are changed under its lock. The reader
 * counts wrong answers until it is told to stop, and the total is checked after it has been
 * joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"

using namespace DroEngine;

namespace {

// A host thread reads the traits of finished areas while formatting sets traits on other
// areas of the same tree. Run under ThreadSanitizer to check it.
TEST(AreaThreads, ReadingFinishedAreasWhileOthersAreSet)
{
    KvPtr<FOTree> foTree(new FOTree());
    KvPtr<FObject> block = foTree->createFO(getFONamespaceUri(), KvName(KN_block));
    ASSERT_TRUE(block);
    {
        KvMutex lock(block->getSpecifiedLock());
        block->getSpecifiedValues()->setNamedItem(KvName(KN_font_size), KvValue(KvLength(9.0f)));
    }
    KvPtr<AreaTree> tree(new AreaTree());
    KvPtr<Area> root = tree->createArea(KvName(KN_AreaRoot));
    tree->appendChild(root);
    // Staying below 256 lets the index serve as the red value, so each finished area has its own
    // expected colour.
    constexpr int kAreas = 200;
    std::vector<Area*> done, open;
    for (int p = 0; p < 2; ++p) {
        KvPtr<Area> page = tree->createArea(KvName(KN_PageViewportArea));
        root->appendChild(page);
        for (int i = 0; i < kAreas; ++i) {
            KvPtr<Area> area = tree->createArea(KvName(i % 2 ? KN_BlockArea : KN_TextArea), block);
            page->appendChild(area);
            if (p == 0) {
                area->setTrait(FPName(KN_color), KvValue(KvColor::fromRGB(i, 0, 0)));
                area->setTrait(FPName(KN_padding_start), KvValue(KvLength(1.0f)));
                area->setIPDimRange(DRLengthRange(KvLength(float(i))));
                // Only the first page fills this list, in loop order, so done[i] is the area with
                // red i and width i.
                done.push_back(area.get());
            } else {
                area->setFinished(false);
                open.push_back(area.get());
            }
        }
    }

    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (size_t i = 0; i < done.size(); ++i) {
                const Area* a = done[i];
                if (a->getTrait(FPName(KN_color)).getColorValue().getRed() != int(i))
                    ++mismatches;
                if (a->getTrait(FPName(KN_width)).getLengthValue() != float(i))
                    ++mismatches;
                if (a->getTrait(FPName(KN_page_number)).getIntegerValue() != 1)
                    ++mismatches;
                if (!a->getTrait(FPName(KN_is_first)).isTrue() || a->getVisibility() != KN_visible)
                    ++mismatches;
                // Read from the FO, under its lock, while formatting writes the FO's values.
                if (a->getTrait(FPName(KN_font_size)).getLengthValue() != 9.0f)
                    ++mismatches;
            }
        }
    });
    const KvValue shared(KvColor::fromRGB(0, 0, 255));
    for (int round = 0; round < 50; ++round) {
        {
            KvMutex lock(block->getSpecifiedLock());
            // The weight runs from 100 to 900 and round again. It is a different property from the
            // font size, which the reader must still find as 9 while the map is written.
            block->getSpecifiedValues()->setNamedItem(KvName(KN_font_weight), KvValue(int32_t{100 * (round % 9 + 1)}));
        }
        for (Area* a : open) {
            a->setTrait(FPName(KN_color), shared); // shares the payload with the other areas
            a->setTrait(FPName(KN_reference_orientation), KvValue(int32_t{round}));
            a->setTrait(FPName(KN_visibility), KvValue(KvName(round % 2 ? KN_hidden : KN_visible)));
            a->setTrait(FPName(KN_background_color), shared);
            a->setID(KvName(UnicodeString(u"id") + UnicodeString(char16_t(u'a' + round % 26))));
        }
    }
    stop = true;
    // The join comes before the check so that the count is final, and before the locals the reader
    // captured by reference go out of scope.
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(open.front()->getTrait(FPName(KN_color)), shared);
}

} // namespace
