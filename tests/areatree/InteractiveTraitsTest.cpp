// Link, outline-item and annotation traits of areas, read through their FOs: property
// attributes as text, evaluated as entering the FO evaluates them.
#include "areatree/support/AreaFixture.h"

#include <cmath>

#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"

using namespace DroEngine;
using DroEngine::test::utf8;

namespace {

// Reads link, outline and annotation traits from areas whose FOs are built from attribute text.
// The using-declaration is needed because the two-argument makeFO would otherwise hide the base
// class's one-argument version, which it calls itself.
class InteractiveTraitsTest : public DroEngine::test::AreaFixture {
protected:
    using AreaFixture::makeFO;
    // An FO with the attributes given as the document writes them.
    KvPtr<FObject> makeFO(KvNameEnum element, std::initializer_list<std::pair<KvNameEnum, const char16_t*>> attributes)
    {
        KvPtr<FObject> fo = makeFO(element);
        for (const auto& [name, value] : attributes)
            write(fo, name, value);
        return fo;
    }
};

TEST_F(InteractiveTraitsTest, LinkNewWindowAndDestinations)
{
    struct Case {
        const char16_t* show;
        const char16_t* newWindow;
        KvNameEnum expected;
    };
    // show-destination decides whenever it is given: "new" beats new-window "false" and gives
    // KN_true, "replace" beats "true" and gives KN_false. new-window counts in the rows without
    // it, and with neither attribute the answer is KN_none, not KN_false.
    const Case cases[] = {
        {u"new", u"false", KN_true},  {u"new", nullptr, KN_true},    {u"replace", u"true", KN_false},
        {nullptr, u"true", KN_true},  {nullptr, nullptr, KN_none},
    };
    for (const Case& c : cases) {
        // A missing attribute is traced as "-", which keeps the null pointer out of utf8.
        SCOPED_TRACE(testing::Message() << (c.show ? utf8(c.show) : "-") << " " << (c.newWindow ? utf8(c.newWindow) : "-"));
        KvPtr<FObject> link = makeFO(KN_basic_link, {});
        if (c.show)
            write(link, KN_show_destination, c.show);
        if (c.newWindow)
            write(link, KN_new_window, c.newWindow);
        KvPtr<Area> area = make(KN_InlineArea, link);
        EXPECT_EQ(static_cast<const DRLink*>(area.get())->getNewWindow(), c.expected);
        // Read as an outline item, the same area must give the same answer as the link view.
        EXPECT_EQ(static_cast<const DROutlineItem*>(area.get())->getNewWindow(), c.expected);
    }

    struct Uri {
        const char16_t* given;
        const char16_t* expected;
    };
    const Uri uris[] = {
        {u"file:///tmp/a.pdf", u"/tmp/a.pdf"},
        {u"file:///tmp/a%20b.pdf", u"/tmp/a b.pdf"},
        {u"http://example.org/a", u"http://example.org/a"},
        {u"mailto:someone@example.org", u"mailto:someone@example.org"},
        {u"a.pdf", u"a.pdf"},
        {u"../docs/a.pdf#page=2", u"../docs/a.pdf#page=2"},
    };
    for (const Uri& u : uris)
        EXPECT_EQ(utf8(DRLink::getExternalDestination(UnicodeString(u.given))), utf8(u.expected));

    // Both the url('...') wrapper and the file scheme have to go to give "/tmp/a.pdf". The
    // internal destination given beside it is still answered on its own.
    KvPtr<FObject> link = makeFO(KN_basic_link, {{KN_external_destination, u"url('file:///tmp/a.pdf')"},
                                                 {KN_internal_destination, u"chapter1"},
                                                 {KN_action_type, u"launch"}});
    KvPtr<Area> area = make(KN_InlineArea, link);
    const DRLink* part = static_cast<const DRLink*>(area.get());
    EXPECT_EQ(utf8(part->getExternalDestination()), "/tmp/a.pdf");
    EXPECT_EQ(part->getInternalDestination(), KvName("chapter1"));
    EXPECT_EQ(part->getActionType(), KN_launch);
    // Area and FO are temporaries here, alive until the end of the full expression, which is long
    // enough for the call. An absent action type answers KN_auto.
    EXPECT_EQ(static_cast<const DRLink*>(make(KN_InlineArea, makeFO(KN_basic_link, {})).get())->getActionType(), KN_auto);
}

TEST_F(InteractiveTraitsTest, OutlineItem)
{
    KvPtr<FObject> block = makeFO(KN_block, {{KN_outline_level, u"2"},
                                             {KN_outline_title, u"Intro"},
                                             {KN_outline_color, u"red"},
                                             {KN_outline_font_weight, u"bold"},
                                             {KN_outline_external_destination, u"file:///x/y.pdf"}});
    KvPtr<Area> area = make(KN_BlockArea, block);
    const DROutlineItem* item = static_cast<const DROutlineItem*>(area.get());
    EXPECT_EQ(item->getLevel(), 2);
    EXPECT_EQ(utf8(item->getTitle()), "Intro");
    // No outline-expand has been written yet, so true is the default; the normal font style below
    // is a default as well.
    EXPECT_TRUE(item->getExpand());
    EXPECT_EQ(item->getColor(), KvColor::fromRGB(255, 0, 0));
    EXPECT_EQ(item->getFontWeight(), KN_bold);
    EXPECT_EQ(item->getFontStyle(), KN_normal);
    EXPECT_EQ(utf8(item->getExternalDestination()), "/x/y.pdf");
    // The area already exists, yet the change shows at once: at this stage the trait is read from
    // the FO at each call, not from a copy made at creation.
    write(block, KN_outline_expand, u"false");
    EXPECT_FALSE(item->getExpand());
}

TEST_F(InteractiveTraitsTest, AnnotationSizesAndFinishedTraits)
{
    struct Case {
        const char16_t* width;
        float usable; // NaN: not usable
        float plain;
    };
    const float nan = std::nanf("");
    // The flag asks for a usable width. Zero is a valid plain width but not a usable one, and
    // neither is 0.001mm, which is 0.001 * 72 / 25.4 = 0.0028346pt. An absent or auto width is NaN
    // in both forms.
    const Case cases[] = {{nullptr, nan, nan}, {u"auto", nan, nan}, {u"0pt", nan, 0.0f}, {u"0.001mm", nan, 0.0028346f},
                          {u"30pt", 30.0f, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width ? utf8(c.width) : "-");
        KvPtr<FObject> block = makeFO(KN_block, {{KN_annotation_type, u"text"}});
        if (c.width)
            write(block, KN_annotation_width, c.width);
        KvPtr<Area> area = make(KN_BlockArea, block);
        const DRAnnotation* annotation = static_cast<const DRAnnotation*>(area.get());
        const KvLength usable = annotation->getAnnotationWidth(true), plain = annotation->getAnnotationWidth(false);
        if (std::isnan(c.usable))
            EXPECT_TRUE(usable.isNaN());
        else
            EXPECT_FLOAT_EQ(usable, c.usable);
        // The plain value gets a tolerance, because the expected 0.0028346 is rounded further than
        // EXPECT_FLOAT_EQ would accept.
        if (std::isnan(c.plain))
            EXPECT_TRUE(plain.isNaN());
        else
            EXPECT_NEAR(plain, c.plain, 1e-5f);
    }

    KvPtr<FObject> block = makeFO(KN_block, {{KN_annotation_type, u"text"},
                                             {KN_annotation_contents, u"Note"},
                                             {KN_annotation_color, u"blue"},
                                             {KN_annotation_open, u"true"},
                                             {KN_annotation_height, u"20pt"},
                                             {KN_annotation_font_weight, u"700"},
                                             {KN_annotation_text_align, u"center"}});
    KvPtr<Area> area = make(KN_BlockArea, block);
    // begin, finish and finishAttributes run while the FO still holds its values; once it is
    // emptied below, there is nothing left there for the area to take.
    area->begin();
    area->finish();
    ASSERT_NE(area->getAnnotation(), nullptr);
    area->finishAttributes();
    // The FO loses its values, as when it is freed once its last area is out.
    for (KvNameEnum name : {KN_annotation_type, KN_annotation_contents, KN_annotation_color, KN_annotation_open,
                            KN_annotation_height, KN_annotation_font_weight, KN_annotation_text_align})
        block->removePropertyAttribute(FPName(name));
    // The specified values go as well as the attribute text. The null read that follows shows that
    // the FO no longer has the contents, so the getters below must answer from what the area kept.
    block->getSpecifiedValues()->clear();
    EXPECT_TRUE(block->getPropertyValue(FPName(KN_annotation_contents)).isNull());
    const DRAnnotation* annotation = area->getAnnotation();
    EXPECT_EQ(utf8(annotation->getAnnotationType()), "text");
    EXPECT_EQ(utf8(annotation->getAnnotationContents()), "Note");
    EXPECT_EQ(annotation->getAnnotationColor(), KvColor::fromRGB(0, 0, 255));
    EXPECT_TRUE(annotation->getAnnotationOpen());
    EXPECT_FLOAT_EQ(annotation->getAnnotationHeight(true), 20.0f);
    // A numeric weight comes back as the number 700, while the outline test's "bold" comes back as
    // the name KN_bold.
    EXPECT_EQ(annotation->getAnnotationFontWeight(), 700);
    EXPECT_EQ(annotation->getAnnotationTextAlign(), KN_center);
    EXPECT_FLOAT_EQ(annotation->getAnnotationPositionHorizontal(), 0.0f); // its initial value, kept too
}

} // namespace
