// Geometry of the drawing surface: points, rectangles, rounded rectangles, ellipses and the
// 3 × 2 affine transform, all in physical pixels of the drawing target (origin at the client
// area's top-left corner). Plain values, used on the UI thread.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace Quillmere {

struct PointF {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const PointF&, const PointF&) = default;
};

// Edges, not origin and size: a rectangle is [left, right) × [top, bottom).
struct RectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    bool IsEmpty() const { return !(right > left) || !(bottom > top); }
    bool Contains(PointF p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    friend bool operator==(const RectF&, const RectF&) = default;
};

// The whole pixels inside `r`: its edges rounded inward (empty when no pixel lies wholly in it).
inline RectF WholePixelsOf(const RectF& r) {
    return RectF{std::ceil(r.left), std::ceil(r.top), std::floor(r.right), std::floor(r.bottom)};
}

// The parts of `area` outside `hole`: the bands above and below the hole, then those left and
// right of it, each empty where there is none. With the part of `area` inside `hole` they cover
// `area` once. A hole that misses `area` leaves `area` itself as the first band.
inline std::array<RectF, 4> BandsAround(const RectF& area, const RectF& hole) {
    const float l = std::clamp(hole.left, area.left, area.right);
    const float r = std::clamp(hole.right, l, area.right);
    const float t = std::clamp(hole.top, area.top, area.bottom);
    const float b = std::clamp(hole.bottom, t, area.bottom);
    if (!(r > l) || !(b > t)) return {area, RectF{}, RectF{}, RectF{}};
    return {RectF{area.left, area.top, area.right, t}, RectF{area.left, b, area.right, area.bottom},
            RectF{area.left, t, l, b}, RectF{r, t, area.right, b}};
}

struct RoundedRectF {
    RectF rect;
    float radiusX = 0.0f;
    float radiusY = 0.0f;
};

struct EllipseF {
    PointF center;
    float radiusX = 0.0f;
    float radiusY = 0.0f;
};

// Row-vector affine transform: x' = x·m11 + y·m21 + dx, y' = x·m12 + y·m22 + dy.
struct Matrix3x2F {
    float m11 = 1.0f;
    float m12 = 0.0f;
    float m21 = 0.0f;
    float m22 = 1.0f;
    float dx = 0.0f;
    float dy = 0.0f;

    static constexpr Matrix3x2F Identity() { return Matrix3x2F{}; }
    static constexpr Matrix3x2F Translation(float x, float y) {
        return Matrix3x2F{1.0f, 0.0f, 0.0f, 1.0f, x, y};
    }
    PointF Apply(PointF p) const {
        return PointF{p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy};
    }

    friend bool operator==(const Matrix3x2F&, const Matrix3x2F&) = default;
};

} // namespace Quillmere
