// Points, sizes, rectangles and 2-D affine transforms. A rectangle holds four values whose
// meaning its user fixes (edges left, top, right, bottom; or a corner and two extents).
#pragma once

#include <cmath>

#include "common/KvLength.h"

template <class T>
struct KvPointT {
    T x{};
    T y{};

    constexpr KvPointT() = default;
    constexpr KvPointT(T x_, T y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const KvPointT& a, const KvPointT& b) { return a.x == b.x && a.y == b.y; }
};

template <class T>
struct KvSizeT {
    T width{};
    T height{};

    constexpr KvSizeT() = default;
    constexpr KvSizeT(T w, T h) : width(w), height(h) {}
    friend constexpr bool operator==(const KvSizeT& a, const KvSizeT& b)
    {
        return a.width == b.width && a.height == b.height;
    }
};

template <class T>
struct KvRectT {
    T left{};
    T top{};
    T right{};
    T bottom{};

    constexpr KvRectT() = default;
    constexpr KvRectT(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

    // For a rectangle of edges.
    constexpr T getWidth() const { return right - left; }
    constexpr T getHeight() const { return bottom - top; }
    // For a rectangle of a corner (x, y) and extents (w, h), the same four slots.
    constexpr T x() const { return left; }
    constexpr T y() const { return top; }
    constexpr T w() const { return right; }
    constexpr T h() const { return bottom; }

    friend constexpr bool operator==(const KvRectT& a, const KvRectT& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

// The affine map (x, y) -> (a x + c y + e, b x + d y + f), as in PDF and SVG; e and f are in
// points. A * B applies A first, then B.
class KvTransMatrix {
public:
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;

    constexpr KvTransMatrix() = default;
    constexpr KvTransMatrix(float a_, float b_, float c_, float d_, float e_, float f_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}

    static constexpr KvTransMatrix translation(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
    static constexpr KvTransMatrix scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise by the angle in degrees in a y-up system (clockwise on a y-down page).
    static KvTransMatrix rotation(float degrees);

    constexpr bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }

    constexpr KvPointT<float> apply(float x, float y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    template <class T>
    constexpr KvPointT<T> apply(const KvPointT<T>& p) const
    {
        const KvPointT<float> r = apply(static_cast<float>(p.x), static_cast<float>(p.y));
        return KvPointT<T>(T(r.x), T(r.y));
    }

    // m1 first, then m2.
    friend constexpr KvTransMatrix operator*(const KvTransMatrix& m1, const KvTransMatrix& m2)
    {
        return {m1.a * m2.a + m1.b * m2.c,       m1.a * m2.b + m1.b * m2.d,
                m1.c * m2.a + m1.d * m2.c,       m1.c * m2.b + m1.d * m2.d,
                m1.e * m2.a + m1.f * m2.c + m2.e, m1.e * m2.b + m1.f * m2.d + m2.f};
    }
    KvTransMatrix& operator*=(const KvTransMatrix& m) { return *this = *this * m; }
    friend constexpr bool operator==(const KvTransMatrix& x, const KvTransMatrix& y)
    {
        return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
    }
};

inline KvTransMatrix KvTransMatrix::rotation(float degrees)
{
    const double r = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    float cs = static_cast<float>(std::cos(r));
    float sn = static_cast<float>(std::sin(r));
    // Exact quarter turns, so that rotated boxes keep exact edges.
    if (std::fmod(static_cast<double>(degrees), 90.0) == 0.0) {
        cs = static_cast<float>(std::lround(cs));
        sn = static_cast<float>(std::lround(sn));
    }
    return {cs, sn, -sn, cs, 0, 0};
}
