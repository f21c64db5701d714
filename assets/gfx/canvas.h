// Floating-point canvas and the few drawing primitives the scenes are built from.
// Edges are anti-aliased by 4x4 supersampling; everything is deterministic.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace gfx {

// Keeps a picture as float colours plus a coverage value per pixel, and draws on it. The fill and
// stroke helpers end up in fillCoverage, which counts the samples passing a point test, asks a
// Shader for one colour at the pixel centre and hands both to Canvas::blend, where coverage grows.
// paintAll, addGlow, grain, vignette and motionBlur change colour only, so a see-through pixel
// stays see-through under them. Colours are not clamped here and added light may pass 1. Calls
// work on what the canvas already holds, so their order shows in the result.
struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The edges must differ, as their distance is the divisor. With e0 above e1 the curve falls
// instead of rising: smoothstep(10, 0, 2.5) has t = 0.75 and gives 0.84375.
inline float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// 0xRRGGBB
constexpr Rgb hex(std::uint32_t v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

// Three-stop gradient, t in 0..1, middle stop at m.
inline Rgb ramp(Rgb a, Rgb b, Rgb c, float t, float m = 0.5f) {
    t = clamp01(t);
    // At t == m the second branch yields exactly b, and with m = 0 the first division is never
    // reached. m has to stay below 1, or t = 1 would divide 0 by 0.
    return t < m ? mix(a, b, t / m) : mix(b, c, (t - m) / (1 - m));
}

struct Pt {
    float x, y;
};

using Shader = std::function<Rgb(float x, float y)>;

struct Canvas {
    int width, height;
    std::vector<Rgb> color;
    std::vector<float> alpha;  // coverage so far; below one half the pixel stays see-through

    // The default is opaque black; a scene that needs see-through parts starts with a = 0 and lets
    // the drawing calls build coverage.
    Canvas(int w, int h, Rgb fill = {}, float a = 1)
        : width(w), height(h), color(static_cast<size_t>(w) * h, fill), alpha(static_cast<size_t>(w) * h, a) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Rgb& at(int x, int y) { return color[static_cast<size_t>(y) * width + x]; }
    float& alphaAt(int x, int y) { return alpha[static_cast<size_t>(y) * width + x]; }

    // Pixels off the canvas are skipped, so shapes may hang over its edges. Coverage closes a
    // share of what is still open: two blends of 0.5 on an empty pixel give 0.5, then 0.75. The
    // colour is mixed with the one underneath even where that is see-through, so the fill colour
    // tints soft edges.
    void blend(int x, int y, Rgb c, float a) {
        if (!inside(x, y) || a <= 0) return;
        a = std::min(a, 1.0f);
        Rgb& p = at(x, y);
        p = mix(p, c, a);
        float& cover = alphaAt(x, y);
        cover += (1 - cover) * a;
    }
};

// Integer hash -> 0..1, the base of all noise.
inline float hash01(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative coordinates are fine and the result is
    // the same on every platform.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so both 0 and 1 can come out and nothing beyond them.
    return (h & 0xffffff) / float(0xffffff);
}

// Smooth value noise, about one feature per `scale` pixels, 0..1.
inline float valueNoise(float x, float y, float scale, std::uint32_t seed) {
    x /= scale;
    y /= scale;
    // floor, not a plain cast, keeps the lattice even across zero: -0.25 belongs to cell -1 with
    // fraction 0.75.
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // Easing the fractions makes the slope zero at the lattice points, which hides the cell
    // borders.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Two octaves, 0..1.
inline float fbm(float x, float y, float scale, std::uint32_t seed) {
    // The weights add up to 1, which keeps the sum in 0..1; the shifted seed gives the finer
    // octave its own lattice values.
    return 0.65f * valueNoise(x, y, scale, seed) + 0.35f * valueNoise(x, y, scale * 0.43f, seed + 7);
}

// Every pixel from a function of its centre.
inline void paintAll(Canvas& c, const Shader& shade) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = shade(x + 0.5f, y + 0.5f);
}

// Fills the points where inside(x, y) holds within the box, with 4x4 samples a pixel for the coverage.
template <class Inside>
void fillCoverage(Canvas& c, float x0, float y0, float x1, float y1, Inside inside, const Shader& shade,
                  float opacity = 1) {
    // The box only limits the work and the samples decide the shape, so it may be too large but
    // not too small. A box wholly off the canvas leaves the loops empty.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(c.width - 1, static_cast<int>(std::ceil(x1))),
        iy1 = std::min(c.height - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            // The shader runs once per touched pixel, at a centre that may itself lie outside the
            // shape. 4 hits at opacity 0.5 blend with 0.125.
            if (hits) c.blend(x, y, shade(x + 0.5f, y + 0.5f), opacity * hits / 16.0f);
        }
}

inline Shader flat(Rgb c) {
    return [c](float, float) { return c; };
}

// Even-odd rule: counts the edges crossed to the right of the point, so the winding direction does
// not matter. The half-open test on y counts a shared corner once and skips level edges, whose
// height would be a zero divisor.
inline bool insidePolygon(const std::vector<Pt>& p, float x, float y) {
    bool in = false;
    // j trails i by one and starts at the last point, which closes the outline. For an empty list
    // it wraps round, but the loop never runs.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
    return in;
}

inline void fillPolygon(Canvas& c, const std::vector<Pt>& p, const Shader& shade, float opacity = 1) {
    // Starting inverted lets the first point set all four sides; with no points the box stays
    // inverted and nothing is drawn.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Pt q : p) {
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    fillCoverage(
        c, x0, y0, x1, y1, [&](float x, float y) { return insidePolygon(p, x, y); }, shade, opacity);
}
inline void fillPolygon(Canvas& c, const std::vector<Pt>& p, Rgb col, float opacity = 1) {
    fillPolygon(c, p, flat(col), opacity);
}

inline void fillRect(Canvas& c, float x0, float y0, float x1, float y1, const Shader& shade, float opacity = 1) {
    // Half-open on both axes, so two rectangles sharing an edge never claim the same sample.
    fillCoverage(
        c, x0, y0, x1, y1, [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, shade, opacity);
}
inline void fillRect(Canvas& c, float x0, float y0, float x1, float y1, Rgb col, float opacity = 1) {
    fillRect(c, x0, y0, x1, y1, flat(col), opacity);
}

inline void fillRoundRect(Canvas& c, float x0, float y0, float x1, float y1, float r, const Shader& shade,
                          float opacity = 1) {
    auto in = [&](float x, float y) {
        // How far the point lies beyond the inner rectangle, 0 between the corners. For a box
        // 0..20 with r = 4, point (1, 1) gives 3 and 3, and 18 > 16 leaves it out.
        float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)}), dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
        return x >= x0 && x < x1 && y >= y0 && y < y1 && dx * dx + dy * dy <= r * r;
    };
    fillCoverage(c, x0, y0, x1, y1, in, shade, opacity);
}

inline void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Shader& shade, float opacity = 1) {
    auto in = [&](float x, float y) {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
    fillCoverage(c, cx - rx, cy - ry, cx + rx, cy + ry, in, shade, opacity);
}
inline void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, Rgb col, float opacity = 1) {
    fillEllipse(c, cx, cy, rx, ry, flat(col), opacity);
}

// A straight stroke with flat ends.
inline void strokeLine(Canvas& c, float xa, float ya, float xb, float yb, float width, Rgb col, float opacity = 1) {
    float dx = xb - xa, dy = yb - ya, len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return;
    // The unit normal times half the width. From (0, 0) to (10, 0) at width 2 it is (0, 1), giving
    // corners at y = 1 and y = -1.
    float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    fillPolygon(c, {{xa + nx, ya + ny}, {xb + nx, yb + ny}, {xb - nx, yb - ny}, {xa - nx, ya - ny}}, col, opacity);
}

// Additive light: a soft elliptical falloff, strongest at the centre.
inline void addGlow(Canvas& c, float cx, float cy, float rx, float ry, Rgb col, float strength) {
    // At three radii the falloff is down to exp(-9), about 0.0001, so the cut at the box does not
    // show.
    int x0 = std::max(0, static_cast<int>(cx - rx * 3)), x1 = std::min(c.width - 1, static_cast<int>(cx + rx * 3));
    int y0 = std::max(0, static_cast<int>(cy - ry * 3)), y1 = std::min(c.height - 1, static_cast<int>(cy + ry * 3));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            c.at(x, y) = c.at(x, y) + col * (std::exp(-(dx * dx + dy * dy)) * strength);
        }
}
inline void addGlow(Canvas& c, float cx, float cy, float radius, Rgb col, float strength) {
    addGlow(c, cx, cy, radius, radius, col, strength);
}

// Film-like grain: every pixel scaled by a small random factor.
inline void grain(Canvas& c, float amount, std::uint32_t seed) {
    // One factor, between 1 - amount and 1 + amount, scales the three channels together, so
    // brightness varies but not hue.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.at(x, y) = c.at(x, y) * (1 + (hash01(x, y, seed) - 0.5f) * 2 * amount);
}

// Darkens towards the corners.
inline void vignette(Canvas& c, float strength) {
    float cx = c.width / 2.0f, cy = c.height / 2.0f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            float dx = (x - cx) / cx, dy = (y - cy) / cy;
            // The squared distance is 2 in a corner and 1 at the middle of an edge, so they lose
            // strength and half of strength.
            c.at(x, y) = c.at(x, y) * (1 - strength * std::min(1.0f, (dx * dx + dy * dy) * 0.5f));
        }
}

// Horizontal smear of the rows y0..y1, for motion seen from a moving vehicle.
inline void motionBlur(Canvas& c, int y0, int y1, int x0, int x1, int length) {
    // Rows are clamped to the canvas but columns are not: x0 and x1 must lie inside it, and length
    // must be at least 1.
    std::vector<Rgb> row(c.width);
    for (int y = std::max(0, y0); y <= std::min(c.height - 1, y1); ++y) {
        for (int x = x0; x <= x1; ++x) {
            Rgb sum;
            int n = 0;
            for (int k = 0; k < length; ++k) {
                // Length 4 averages x-2..x+1. Clamping repeats the end pixels, so nothing from
                // outside x0..x1 bleeds in.
                int sx = std::clamp(x + k - length / 2, x0, x1);
                sum = sum + c.at(sx, y);
                ++n;
            }
            row[x] = sum * (1.0f / n);
        }
        // Copied back only when the row is finished, so that the averages read unblurred pixels.
        for (int x = x0; x <= x1; ++x) c.at(x, y) = row[x];
    }
}

}  // namespace gfx
