// The areas that stand outside both the normal and the reference classes: glyph areas of text
// split into glyphs, and the area of an element name no kind has.
#pragma once

#include "areatree/AreaKind.h"

namespace DroEngine {

class GlyphArea : public Area {
    DR_DECLARE_AREA_KIND(GlyphArea, Area, 0x21b8a2f0u)

    KvName getAreaClass() const override { return KvName(); }
    bool isGlyphArea() const override { return true; }
};

// Made for any element name that is no area kind (areas of a saved tree written by something
// else); it keeps the name it was made for.
class UnknownArea : public Area {
    KV_DECLARE_TYPE(UnknownArea, Area, 0xbfa1cd39u)

public:
    UnknownArea(KvDocument* owner, FObject* generatedBy, KvName name) : Area(owner, generatedBy), m_name(name) {}
    KvName getAreaName() const override { return m_name; }
    KvName getAreaClass() const override { return KvName(); }
    // Written by something else: its attributes stay plain texts, written back as read.
    void setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text) override
    {
        KvElement::setAttributeEx(namespaceUri, prefix, localName, text);
    }
    void saveAttributes(KvXmlSerializer* serializer) override { KvElement::saveAttributes(serializer); }

protected:
    ~UnknownArea() override = default;

private:
    KvName m_name;
};

} // namespace DroEngine
