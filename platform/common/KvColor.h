// Colours of property values and traits: RGB, CMYK, grey, separation (spot) colours with a
// tint and an alternate, ICC colours, and the special colours transparent, current colour
// and inverting colour. A small value type; the default colour is the invalid colour.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvObject.h"

class KvColor {
public:
    enum Type : uint8_t {
        INVALID = 0,
        RGB,
        CMYK,
        GRAY,
        SEPARATION, // a spot colour; the empty separation name is the registration colour
        ICC,        // components in a named ICC profile
        TRANSPARENT,
        CURRENT,    // currentColor: the value of the color property
        INVERT,     // the inverting colour
    };
    static constexpr int kMaxIccComponents = 8;

    constexpr KvColor() noexcept = default;
    // A colour keyword (XSL/CSS colour names, transparent, currentColor, invert; case is
    // ignored); any other name gives the invalid colour.
    explicit KvColor(KvName name);
    static KvColor fromName(const UnicodeString& text);
    // 0xRRGGBB.
    static KvColor fromRGB24(uint32_t rgb) noexcept;
    static KvColor fromRGB(int r, int g, int b) noexcept;

    static KvColor getInvalidColor() noexcept { return KvColor(); }
    static KvColor getTransparent() noexcept { KvColor c; c.m_type = TRANSPARENT; return c; }
    static KvColor getCurrentColor() noexcept { KvColor c; c.m_type = CURRENT; return c; }
    static KvColor getInvertColor() noexcept { KvColor c; c.m_type = INVERT; return c; }

    // Components 0-255, clamped.
    void setRGB(int r, int g, int b) noexcept;
    void setRGB24(uint32_t rgb) noexcept;
    // Components 0-1, clamped.
    void setCMYK(float c, float m, float y, float k) noexcept;
    void setGray(float level) noexcept;
    // A separation colour of that name and tint (0-1); no alternate and no components yet.
    void setSeparation(KvName name, float tint) noexcept;
    // The CMYK equivalent of a separation colour at full tint.
    void setSeparationCMYK(float c, float m, float y, float k) noexcept;
    void setICC(KvName profile, const float* components, int count) noexcept;
    // The RGB colour that stands in for a CMYK, grey, separation or ICC colour.
    void setAlternate(const KvColor& rgb) noexcept;
    void clearAlternate() noexcept { m_flags &= static_cast<uint8_t>(~F_ALTERNATE); }
    // Records which parts of a separation colour the document gave: its alternate RGB
    // colour, its tint and its CMYK components. A part not given is dropped (the tint
    // becomes 1); the colour's RGB equivalent is then derived from what is left.
    void adjustSeparationFlags(bool hasAlternate, bool hasTint, bool hasCMYK) noexcept;

    Type getType() const noexcept { return static_cast<Type>(m_type); }
    bool isValid() const noexcept { return m_type != INVALID; }
    bool isInvalid() const noexcept { return m_type == INVALID; }
    bool isTransparent() const noexcept { return m_type == TRANSPARENT; }
    bool isCurrentColor() const noexcept { return m_type == CURRENT; }
    bool isInvertColor() const noexcept { return m_type == INVERT; }
    bool isRGB() const noexcept { return m_type == RGB; }
    bool isCMYK() const noexcept { return m_type == CMYK; }
    bool isGray() const noexcept { return m_type == GRAY; }
    bool isSeparation() const noexcept { return m_type == SEPARATION; }
    bool isRegistration() const noexcept { return m_type == SEPARATION && m_name.isNull(); }
    bool isICC() const noexcept { return m_type == ICC; }

    bool hasAlternate() const noexcept { return (m_flags & F_ALTERNATE) != 0; }
    bool hasTint() const noexcept { return (m_flags & F_TINT) != 0; }
    bool hasCMYK() const noexcept { return (m_flags & F_CMYK) != 0; }

    // The RGB equivalent of any colour with a colour of its own (the alternate when there
    // is one); 0 (black) for the special and invalid colours.
    uint32_t getRGB24() const noexcept;
    int getRed() const noexcept { return static_cast<int>((getRGB24() >> 16) & 0xFF); }
    int getGreen() const noexcept { return static_cast<int>((getRGB24() >> 8) & 0xFF); }
    int getBlue() const noexcept { return static_cast<int>(getRGB24() & 0xFF); }
    // The alternate RGB colour (invalid when there is none).
    KvColor getAlternate() const noexcept;
    // CMYK components of a CMYK colour, of a separation colour with components, else zeros.
    float getCyan() const noexcept { return m_comp[0]; }
    float getMagenta() const noexcept { return m_comp[1]; }
    float getYellow() const noexcept { return m_comp[2]; }
    float getBlack() const noexcept { return m_comp[3]; }
    float getGrayLevel() const noexcept { return m_type == GRAY ? m_comp[0] : 0.0f; }
    float getTint() const noexcept { return m_tint; }
    // The separation name (null for registration) or the ICC profile name.
    KvName getName() const noexcept { return m_name; }
    int getComponentCount() const noexcept { return m_count; }
    float getComponent(int i) const noexcept { return (i >= 0 && i < m_count) ? m_comp[i] : 0.0f; }

    // The text that KvParser::parseColor reads back as this colour: "#RRGGBB", the keyword
    // of a special colour, cmyk(...) or rgb-icc(...); empty for the invalid colour.
    UnicodeString toString() const;

    friend bool operator==(const KvColor& a, const KvColor& b) noexcept;
    friend bool operator!=(const KvColor& a, const KvColor& b) noexcept { return !(a == b); }

private:
    enum : uint8_t { F_ALTERNATE = 1, F_TINT = 2, F_CMYK = 4 };

    uint8_t m_type = INVALID;
    uint8_t m_flags = 0;
    uint8_t m_count = 0;      // ICC component count
    uint8_t m_rgb[3] = {0, 0, 0}; // RGB colour, or the alternate of the others
    float m_tint = 1.0f;
    KvName m_name;
    float m_comp[kMaxIccComponents] = {};
};
