// Where an area lies on its page: its page rectangle through rotated and vertical reference
// areas, its offsets from the page, its alignment point, the transform stored on it, and the
// page-level print settings renderers ask of it.
#include "Area.h"

#include <cmath>
#include <vector>

#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvTokenizer.h"
#include "font/DRFont.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

// Dereferences its argument, so the loops that walk up the tree test the pointer for null before
// they call this.
bool isPage(const Area* area) { return area->getAreaName() == KN_PageViewportArea; }

// The options of the job, or their defaults for a tree without one (read from a file).
const DRSettings& optionsOf(const Area* area)
{
    if (const DRSettings* settings = area->getSettings())
        return *settings;
    // Built on the first call and kept for the life of the program, because the function returns a
    // reference that must outlive it.
    static const KvPtr<DRSettings> defaults(new DRSettings());
    return *defaults;
}

// A value that doesn't read as a length comes back as NaN; swapping in the fallback here keeps
// that NaN out of later sums and comparisons.
KvLength lengthOr(const KvValue& value, KvLength fallback)
{
    const KvLength l = value.getLengthValue();
    return l.isNaN() ? fallback : l;
}

// The block progression runs right-to-left (vertical modes other than tb-lr and bt-lr) or
// bottom-to-top (lr-bt, rl-bt).
bool isBPDirRtlOrBtt(KvWritingMode mode)
{
    // An exclusive or: vertical text runs its blocks right-to-left unless reversed, and horizontal
    // text runs them bottom-to-top only when reversed.
    return mode.isVerticalText() != mode.isBlockReversed();
}

// ---- transform ------------------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;

// An angle in degrees (a plain number counts as degrees); NaN for anything that is no angle.
double degreesOf(const KvValue& v)
{
    if (v.isPlainNumber())
        return v.getRealValue();
    if (v.isAngle())
        return v.getRealValue(KU_DEG);
    return std::nan("");
}

// NaN passes through the multiplication, so callers need only one isnan test on the result.
double radiansOf(const KvValue& v)
{
    return degreesOf(v) * kPi / 180.0;
}

// A factor: a plain number, or a percentage as its fraction; NaN for anything else.
double factorOf(const KvValue& v)
{
    if (v.isPlainNumber() || v.isPercentage())
        return v.getRealValue(KU_NUMBER);
    return std::nan("");
}

// The arguments of one transform function, with each one's translation along x (of the
// width) and along y (of the height).
struct TransformArguments {
    // The three vectors run in parallel: index i in x and y belongs to values[i]. Whoever fills
    // one must fill all three, since TransformFunction checks only the size of values.
    std::vector<KvValue> values;
    std::vector<float> x;
    std::vector<float> y;
};

// One transform function of the list; false when the name is unknown or an argument does not
// read.
class TransformFunction {
public:
    // Keeps references only, so the arguments must outlive this object.
    explicit TransformFunction(const TransformArguments& args) : m_args(args.values), m_all(args) {}

    // Writes to out only when it returns true. Each case checks the argument count before it reads
    // an argument, which also keeps tx and ty inside their vectors.
    bool build(KvNameEnum name, KvTransMatrix& out) const
    {
        const size_t n = m_args.size();
        switch (name) {
        case KN_matrix: {
            if (n != 6)
                return false;
            // Only the first four arguments are factors. The last two are offsets, taken from the
            // translations already worked out: the fifth against the width, the sixth against the
            // height.
            double f[4];
            for (int i = 0; i < 4; ++i)
                if (std::isnan(f[i] = factorOf(m_args[i])))
                    return false;
            out = KvTransMatrix(float(f[0]), float(f[1]), float(f[2]), float(f[3]), tx(4), ty(5));
            return true;
        }
        case KN_rotate: {
            // A wrong argument count is turned into NaN, so it leaves by the same test as a value
            // that is no angle.
            const double degrees = n == 1 ? degreesOf(m_args[0]) : std::nan("");
            if (std::isnan(degrees))
                return false;
            // (cos t, sin t, -sin t, cos t), with quarter turns kept exact.
            out = KvTransMatrix::rotation(float(degrees));
            return true;
        }
        case KN_scale:
        case KN_scalex:
        case KN_scaley: {
            if (n < 1 || n > (name == KN_scale ? 2u : 1u))
                return false;
            const double s = factorOf(m_args[0]);
            // A single argument scales both axes, so scale(2) equals scale(2, 2).
            const double sy = n == 2 ? factorOf(m_args[1]) : s;
            if (std::isnan(s) || std::isnan(sy))
                return false;
            out = name == KN_scalex ? KvTransMatrix::scaling(float(s), 1)
                  : name == KN_scaley ? KvTransMatrix::scaling(1, float(s))
                                      : KvTransMatrix::scaling(float(s), float(sy));
            return true;
        }
        case KN_skew:
        case KN_skewx:
        case KN_skewy: {
            if (n < 1 || n > (name == KN_skew ? 2u : 1u))
                return false;
            const double a = radiansOf(m_args[0]);
            // Unlike scale, a missing second argument means no skew along y: skew(45) gives the
            // same matrix as skewx(45).
            const double ay = n == 2 ? radiansOf(m_args[1]) : 0.0;
            if (std::isnan(a) || std::isnan(ay))
                return false;
            if (name == KN_skewy)
                out = KvTransMatrix(1, float(std::tan(a)), 0, 1, 0, 0);
            else if (name == KN_skewx)
                out = KvTransMatrix(1, 0, float(std::tan(a)), 1, 0, 0);
            else
                out = KvTransMatrix(1, float(std::tan(ay)), float(std::tan(a)), 1, 0, 0);
            return true;
        }
        case KN_translate:
        case KN_translatex:
        case KN_translatey: {
            if (n < 1 || n > (name == KN_translate ? 2u : 1u))
                return false;
            // The single argument of translatey is read from the y vector, so a percentage is
            // taken of the height. With one argument, translate and translatex leave y at zero.
            if (name == KN_translatey)
                out = KvTransMatrix::translation(0, ty(0));
            else
                out = KvTransMatrix::translation(tx(0), n == 2 ? ty(1) : 0.0f);
            return true;
        }
        default:
            return false;
        }
    }

private:
    float tx(size_t i) const { return m_all.x[i]; }
    float ty(size_t i) const { return m_all.y[i]; }

    const std::vector<KvValue>& m_args;
    const TransformArguments& m_all;
};

} // namespace

// ---- page rectangle and positions -----------------------------------------------------

KvRectT<KvLength> Area::getPageRect() const
{
    // Starts with the rectangle as placed in its nearest reference area, then carries it outward
    // one reference area at a time. The page ends the walk, so the page's own position is not
    // added.
    float x = getPosition(DRSide::LEFT), y = getPosition(DRSide::TOP);
    float w = getWidth(), h = getHeight();
    for (const Area* r = getContainingReferenceArea(); r && !isPage(r); r = r->getContainingReferenceArea()) {
        const float L = r->getPosition(DRSide::LEFT), T = r->getPosition(DRSide::TOP);
        const float RW = r->getWidth(), RH = r->getHeight();
        const bool vertical = r->isVerticalText();
        // Width and height may turn negative: the corner is then the far edge and the rectangle
        // extends back from it. The new values need their own variables because the quarter turns
        // compute x from y and y from x.
        float nx = x, ny = y, nw = w, nh = h;
        switch (r->getReferenceOrientation()) {
        case 0:
            // In vertical text the rectangle is anchored at its opposite edge. With L 10, x 5 and
            // w 30 it starts at 45 with width -30, which covers the same span from 15 to 45.
            nx = vertical ? L + x + w : L + x;
            ny = T + y;
            nw = vertical ? -w : w;
            nh = h;
            break;
        case 90:
            // RW is the width before the turn, so it measures the vertical extent here. With L 10,
            // T 20, RW 200 and a rectangle at (5, 7) sized 30 by 10, horizontal text gives (17,
            // 215) sized 10 by -30.
            nx = L + y;
            ny = vertical ? RW + T - x - w : RW + T - x;
            nw = h;
            nh = vertical ? w : -w;
            break;
        case 180:
            nx = vertical ? RW + L - x - w : RW + L - x;
            ny = RH + T - y;
            nw = vertical ? w : -w;
            nh = -h;
            break;
        case 270:
            // The opposite quarter turn: x now counts back from the far edge, at distance RH. With
            // L 10, T 20, RH 100 and the same rectangle, the result is (103, 25) sized -10 by 30.
            nx = RH + L - y;
            ny = vertical ? T + x + w : T + x;
            nw = -h;
            nh = vertical ? -w : w;
            break;
        default:
            break;
        }
        x = nx, y = ny, w = nw, h = nh;
    }
    return {KvLength(x), KvLength(y), KvLength(w), KvLength(h)};
}

KvPointT<KvLength> Area::getPagePosition() const
{
    // Adds up plain left and top offsets and ignores reference orientation, so inside a rotated
    // reference area the result differs from the corner getPageRect gives.
    float x = 0.0f, y = 0.0f;
    for (const Area* a = this; a && !isPage(a); a = a->getContainingReferenceArea()) {
        x += a->getPosition(DRSide::LEFT);
        y += a->getPosition(DRSide::TOP);
    }
    return {KvLength(x), KvLength(y)};
}

KvLength Area::getPagePosition(DRSide side) const
{
    // The side is resolved once, against this area's writing mode. Ancestors may have other
    // writing modes, and resolving it again for each would add up offsets from different physical
    // sides.
    const DRSide absolute = side.toAbsolute(getWritingMode());
    float sum = 0.0f;
    for (const Area* a = this; a && !isPage(a); a = a->getContainingReferenceArea())
        sum += a->getPosition(absolute);
    return KvLength(sum);
}

KvLength Area::getFixedPosition(DRSide side) const
{
    // The page is the origin. Without this exit its own position would be counted, because the sum
    // below starts with this area before any test for the page.
    if (isPage(this))
        return KvLength(0.0f);
    const DRSide absolute = side.toAbsolute(getWritingMode());
    // This area is asked for the side as passed; only the ancestors are asked for the resolved
    // one.
    float sum = getPosition(side);
    for (const Area* a = getContainingReferenceArea(); a && !isPage(a); a = a->getContainingReferenceArea())
        sum += a->getPosition(absolute);
    return KvLength(sum);
}

const Area* Area::getFixedReferenceArea() const
{
    // Climbs through parents, not reference areas, and starts at this area, so a page returns
    // itself. The result is null when no page lies above.
    for (const Area* a = this; a; a = a->getParentArea())
        if (isPage(a))
            return a;
    return nullptr;
}

KvPointT<KvLength> Area::getAlignmentPoint() const
{
    const KvWritingMode mode = getWritingMode();
    // In right-to-left or bottom-to-top text the point lies at the far end of the inline extent:
    // with an extent of 100, an END position of 20 and a start offset of 5 it is 125. Otherwise it
    // is the START position less that offset, 20 - 5 = 15.
    const float inlineCoordinate =
        mode.isRtlOrBtt() ? getIPDim() + getPosition(DRSide::END) + getAllocContentOffset(DRSide::START)
                          : getPosition(DRSide::START) - getAllocContentOffset(DRSide::START);
    float blockCoordinate = isBPDirRtlOrBtt(mode)
                                ? getPosition(DRSide::AFTER) - getAllocContentOffset(DRSide::AFTER) + getBaselineAfter()
                                : getPosition(DRSide::BEFORE) - getAllocContentOffset(DRSide::BEFORE) + getBaselineBefore();
    // Only text areas in vertical modes go on to the swapped result below; other areas get inline
    // as x and block as y, whatever their mode.
    if (getAreaName() != KN_TextArea || !mode.isVerticalText())
        return {KvLength(inlineCoordinate), KvLength(blockCoordinate)};
    const Area* parent = getParentArea();
    const DRSettings* settings = getSettings();
    // Shifts the point by the difference between the parent's text depth and this font's depth:
    // with 4 and 3 it moves by 1. A tree without settings skips this step, as the defaults from
    // optionsOf are not used here.
    if (parent && settings && settings->getBaselineMode() >= 6) {
        const DroFont::DRFont* font = getFont(false);
        const float depth = font ? font->getDepth(getFontSize()) : 0.0f;
        blockCoordinate -= parent->getTextDepth() - depth;
    }
    return {KvLength(blockCoordinate), KvLength(inlineCoordinate)};
}

// ---- transform ------------------------------------------------------------------------

KvLength Area::getTranslationValue(const KvValue& value, KvLength base) const
{
    if (!value.isNumeric())
        return KvLength(0.0f);
    if (value.isLength())
        return value.getLengthValue();
    // 50% of a base of 200 gives 100.
    if (value.isPercentage())
        return KvLength(float(base * value.getRealValue(KU_NUMBER)));
    // A plain number counts as pixels and is scaled by the job's pixel size, so the same
    // stylesheet value can give different lengths under different options.
    if (value.isPlainNumber() || value.getUnitType() == KU_PX)
        return KvLength(float(value.getRealValue() * optionsOf(this).getUnitPx()));
    return KvLength(0.0f);
}

namespace {

// The arguments of a function: expressions separated by commas, each numeric. False when one
// is empty or not numeric.
bool readArguments(const UnicodeString& text, std::vector<KvValue>& args)
{
    KvTokenizer tokenizer(text);
    // On failure args may already hold some values, so the caller must discard it. The test after
    // the loop looks at the text behind the last comma, or at the whole text when there is no
    // comma, since lastIndexOf then gives -1.
    while (!tokenizer.isAtEnd()) {
        const UnicodeString item = tokenizer.nextSeparatedValue(u',');
        if (item.isEmpty())
            return false;
        const KvValue v = KvParser::parse(item, KvParser::MODE_NUMERIC);
        if (!v.isNumeric())
            return false;
        args.push_back(v);
    }
    // A trailing comma leaves an empty last argument.
    return !args.empty() && !text.tempSubString(text.lastIndexOf(u',') + 1).trim().isEmpty();
}

// The values of transform-origin: a list value's items or the tokens of its text.
std::vector<KvValue> originValues(const KvValue& origin)
{
    std::vector<KvValue> values;
    if (origin.isText()) {
        KvTokenizer tokenizer(origin.getStringValue());
        // Stops after two values; further tokens are ignored. A null origin leaves the result
        // empty, and getTransform then keeps the centre.
        for (KvValue v = tokenizer.nextTokenValue(true); !v.isNull() && values.size() < 2; v = tokenizer.nextTokenValue(true))
            values.push_back(v);
    } else if (!origin.isNull()) {
        values.push_back(origin);
    }
    return values;
}

} // namespace

KvTransMatrix Area::getTransform() const
{
    const KvValue attribute = getAttribute(KvName(KN_transform));
    // A compound value already holds the six matrix items and is returned without applying
    // transform-origin. A missing offset counts as zero, but a NaN among the four factors drops
    // the whole matrix.
    if (attribute.isCompound()) {
        const auto number = [&](KvNameEnum item) { return float(attribute.getNamedItem(KvName(item)).getRealValue(KU_NUMBER)); };
        const auto length = [&](KvNameEnum item) { return lengthOr(attribute.getNamedItem(KvName(item)), KvLength(0.0f)); };
        const KvTransMatrix m(number(KN_a), number(KN_b), number(KN_c), number(KN_d), length(KN_e), length(KN_f));
        for (float v : {m.a, m.b, m.c, m.d})
            if (std::isnan(v))
                return KvTransMatrix();
        return m;
    }
    if (!attribute.isText())
        return KvTransMatrix();

    const KvRectT<KvLength> content = getContentRect();
    const float W = content.getWidth(), H = content.getHeight();
    KvTransMatrix m;
    KvTokenizer tokenizer(attribute.getStringValue());
    for (;;) {
        // The list ends at the first token that is not a name followed by an opening parenthesis,
        // and the functions before it still count. Once a function has been opened, any error in
        // it discards the whole list.
        if (tokenizer.nextToken() != KvTokenizer::TT_NAME || tokenizer.charAt(tokenizer.getPosition()) != u'(')
            break;
        UnicodeString name = tokenizer.getTokenText();
        name.toLower();
        tokenizer.setPosition(tokenizer.getPosition() + 1);
        UnicodeString argumentText;
        TransformArguments args;
        if (!tokenizer.readRawText(u')', argumentText) || !readArguments(argumentText, args.values))
            return KvTransMatrix();
        // Each argument is resolved against both axes, because only build knows which axis it
        // serves.
        for (const KvValue& v : args.values) {
            args.x.push_back(getTranslationValue(v, KvLength(W)));
            args.y.push_back(getTranslationValue(v, KvLength(H)));
        }
        KvTransMatrix f;
        if (!TransformFunction(args).build(KvName::find(name), f))
            return KvTransMatrix();
        // The new function goes on the left and so acts on a point first, which makes the last one
        // written the first applied: "translate(10pt) scale(2)" takes x = 3pt to 6pt and then to
        // 16pt.
        m = f * m;
        // The comma between functions is optional, so any other token is put back for the next
        // round.
        if (tokenizer.nextToken() != u',')
            tokenizer.pushBack();
    }
    // An identity is the same about any origin, so transform-origin need not be read.
    if (m.isIdentity())
        return m;

    float ox = W / 2, oy = H / 2;
    bool failed = false;
    const std::vector<KvValue> origin = originValues(getAttribute(KvName(KN_transform_origin)));
    for (size_t i = 0; i < origin.size() && !failed; ++i) {
        // Side keywords set their own axis wherever they stand, so "top left" and "left top"
        // agree. Numbers go by position, and center leaves the coordinate at its starting half.
        const KvValue& v = origin[i];
        // The first value is taken of the width, the second of the height.
        const bool first = i == 0;
        const float base = first ? W : H;
        float& coordinate = first ? ox : oy;
        if (v.isName(KvName(KN_left)))
            ox = 0;
        else if (v.isName(KvName(KN_right)))
            ox = W;
        else if (v.isName(KvName(KN_top)))
            oy = 0;
        else if (v.isName(KvName(KN_bottom)))
            oy = H;
        else if (v.isName(KvName(KN_center)))
            ;
        else if (v.isNumeric())
            coordinate = getTranslationValue(v, KvLength(base));
        else if (v.isArray()) {
            // An array is reduced to one length against the width or height; a NaN result rejects
            // the origin.
            const KvLength sum = v.sumItem(KvLength(base)).getLengthValue();
            failed = sum.isNaN();
            if (!failed)
                coordinate = sum;
        } else
            failed = true;
    }
    // Resets both coordinates, so a valid first value is not combined with a failed second one.
    if (failed)
        ox = W / 2, oy = H / 2;
    // The origin was measured inside the content rectangle; adding its left and top puts it in the
    // coordinates the matrix works in.
    const float Ox = content.left + ox, Oy = content.top + oy;
    // Moves the origin to zero, applies the matrix and moves back, so the origin itself stays put
    // for scaling and rotation. With scale(2) about x = 100, 100 stays and 110 becomes 120.
    return (KvTransMatrix::translation(-Ox, -Oy) * m) * KvTransMatrix::translation(Ox, Oy);
}

// ---- print settings -------------------------------------------------------------------

namespace {

KvLength sideLength(const Area* area, const char16_t* family, KvName side)
{
    // Joins family and side into a trait name, such as "bleed-" and "left" into bleed-left. A side
    // that forms no known trait gives zero instead of a lookup with an undefined name.
    UnicodeString name(family);
    name += side.toString();
    const FPName trait{KvName::find(name)};
    if (trait.isUndefined())
        return KvLength(0.0f);
    return lengthOr(area->getTrait(trait), KvLength(0.0f));
}

} // namespace

KvLength Area::getBleed(KvName side) const
{
    return sideLength(this, u"bleed-", side);
}

KvLength Area::getCropOffset(KvName side) const
{
    return sideLength(this, u"crop-offset-", side);
}

KvLength Area::getPaperOffset(KvName side) const
{
    // The two distances overlap, so the larger one counts and not their sum: a bleed of 3 and a
    // crop offset of 10 give 10.
    const KvLength bleed = getBleed(side), crop = getCropOffset(side);
    return bleed > crop ? bleed : crop;
}

KvValue Area::getPrinterMarks() const
{
    return getTrait(FPName(KN_printer_marks));
}

KvColor Area::getPrinterMarksLineColor() const
{
    const KvValue v = getTrait(FPName(KN_printer_marks_line_color));
    // The invalid colour tells the caller that no line colour was set; unlike the line lengths
    // below, there is no fallback to the job options.
    return v.isColor() ? v.getColorValue() : KvColor::getInvalidColor();
}

KvLength Area::getPrinterMarksLineLength() const
{
    // The trait on the area wins; the job options, or their defaults, apply only when it does not
    // read as a length. Line width and zero margin follow the same rule.
    return lengthOr(getTrait(FPName(KN_printer_marks_line_length)), optionsOf(this).getPrinterMarkLength());
}

KvLength Area::getPrinterMarksLineWidth() const
{
    return lengthOr(getTrait(FPName(KN_printer_marks_line_width)), optionsOf(this).getPrinterMarkWidth());
}

KvLength Area::getPrinterMarksZeroMargin() const
{
    return lengthOr(getTrait(FPName(KN_printer_marks_zero_margin)), optionsOf(this).getPrinterMarkMargin());
}

} // namespace DroEngine
