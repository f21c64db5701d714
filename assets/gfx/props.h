// The shared palette and the props every picture draws from: dusk sky, street lamps, lit windows,
// passers-by, the lantern, and the finishing grain, so that the set reads as one evening in one town.
#pragma once

#include "canvas.h"
#include "lettering.h"

namespace gfx {

namespace tone {
constexpr Rgb skyHigh = hex(0x18204c);
constexpr Rgb skyMid = hex(0x4a3f7c);
constexpr Rgb horizon = hex(0xf0935a);
constexpr Rgb sodium = hex(0xffa748);
constexpr Rgb warmWindow = hex(0xffcc78);
constexpr Rgb fluorescent = hex(0xdff3ff);
constexpr Rgb asphalt = hex(0x2b2d3a);
constexpr Rgb gold = hex(0xffd27a);
constexpr Rgb amber = hex(0xe8902c);
}  // namespace tone

// Evening sky down to the horizon line, with thin stretched clouds.
inline Rgb duskSky(float x, float y, float horizonY, std::uint32_t seed) {
    float t = clamp01(y / horizonY);
    Rgb c = ramp(tone::skyHigh, tone::skyMid, tone::horizon, t * t * 0.55f + t * 0.45f, 0.55f);
    float cloud = smoothstep(0.55f, 0.8f, fbm(x * 0.35f, y * 1.6f, 24, seed));
    return mix(c, mix(hex(0x2c2656), hex(0xc07a68), t), cloud * 0.55f);
}

// A street lamp: pole from the ground up, an arm, a sodium head and its pool of light.
inline void streetLamp(Canvas& c, float x, float ground, float height, float arm, float s = 1) {
    float top = ground - height;
    strokeLine(c, x, ground, x, top, 2.2f * s, hex(0x1a1c26));
    strokeLine(c, x, top + 1, x + arm, top - 2 * s, 1.6f * s, hex(0x1a1c26));
    fillEllipse(c, x + arm, top - 1 * s, 5 * s, 2.2f * s, hex(0x2a2a30));
    fillEllipse(c, x + arm, top + 0.6f * s, 3.5f * s, 1.3f * s, hex(0xfff0c0));
    addGlow(c, x + arm, top + 1 * s, 9 * s, tone::sodium, 0.9f);
    addGlow(c, x + arm, top + 2 * s, 26 * s, tone::sodium, 0.22f);
    addGlow(c, x + arm, ground, 30 * s, 7 * s, tone::sodium, 0.25f);
}

// A grid of windows, some lit warm, a few with the blue of a television, the rest dark glass.
inline void windowGrid(Canvas& c, float x0, float y0, float x1, float y1, int cols, int rows, float gapX, float gapY,
                       std::uint32_t seed, float lit) {
    float cw = (x1 - x0) / cols, rh = (y1 - y0) / rows;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            float wx = x0 + i * cw + gapX / 2, wy = y0 + j * rh + gapY / 2, ww = cw - gapX, wh = rh - gapY;
            float h = hash01(i, j, seed);
            Rgb top, bottom;
            if (h < lit) {
                bool tv = hash01(i, j, seed + 1) < 0.15f;
                float k = 0.75f + 0.25f * hash01(i, j, seed + 2);
                top = (tv ? hex(0x9fb6ff) : tone::warmWindow) * k;
                bottom = (tv ? hex(0x5a6cc0) : hex(0xe08a3c)) * k;
            } else {
                top = hex(0x2a3160);
                bottom = hex(0x141830);
            }
            fillRect(c, wx, wy, wx + ww, wy + wh, [=](float, float y) { return mix(top, bottom, (y - wy) / wh); });
        }
}

// A passer-by seen from afar: head, shoulders, arms hanging, legs.
inline void person(Canvas& c, float x, float feet, float height, Rgb col) {
    float h = height, r = 0.075f * h, top = feet - h + 2.1f * r, waist = feet - 0.47f * h;
    fillEllipse(c, x, feet - h + r, r * 0.85f, r, col);
    fillRect(c, x - 0.03f * h, top - 0.6f * r, x + 0.03f * h, top + 1, col);
    fillPolygon(c,
                {{x - 0.09f * h, top},
                 {x + 0.09f * h, top},
                 {x + 0.13f * h, top + 0.04f * h},
                 {x + 0.11f * h, waist},
                 {x - 0.11f * h, waist},
                 {x - 0.13f * h, top + 0.04f * h}},
                col);
    for (float side : {-1.0f, 1.0f}) {
        strokeLine(c, x + side * 0.12f * h, top + 0.03f * h, x + side * 0.145f * h, feet - 0.5f * h, 0.055f * h, col);
        strokeLine(c, x + side * 0.055f * h, waist - 0.02f * h, x + side * 0.065f * h, feet, 0.085f * h, col);
    }
}

// An old hanging lantern, centred on cx with the top of its ring at `top`; `s` = 1 is 100 pixels tall.
inline void lantern(Canvas& c, float cx, float top, float s) {
    Rgb iron = hex(0x22201f), ironLit = hex(0x6a4a2a);
    auto metal = [&](float x0, float x1) {
        return
            [=](float x, float) { return mix(ironLit, iron, clamp01(std::abs((x - (x0 + x1) / 2) / (x1 - x0)) * 2)); };
    };
    float ring = top + 6 * s;
    fillEllipse(c, cx, ring, 6 * s, 6 * s, iron);
    fillEllipse(c, cx, ring, 3.5f * s, 3.5f * s, hex(0x05060c));
    float capTop = top + 11 * s, capBottom = top + 26 * s;
    fillPolygon(c, {{cx - 8 * s, capTop}, {cx + 8 * s, capTop}, {cx + 30 * s, capBottom}, {cx - 30 * s, capBottom}},
                metal(cx - 30 * s, cx + 30 * s));
    fillRect(c, cx - 33 * s, capBottom, cx + 33 * s, capBottom + 4 * s, metal(cx - 33 * s, cx + 33 * s));
    float glassTop = capBottom + 4 * s, glassBottom = top + 86 * s, flameY = top + 62 * s;
    Shader glass = [=](float x, float y) {
        float d = std::hypot((x - cx) / (26 * s), (y - flameY) / (40 * s));
        return ramp(hex(0xffc468), hex(0xe0782a), hex(0x7a2c0c), d, 0.5f);
    };
    fillPolygon(
        c, {{cx - 26 * s, glassTop}, {cx + 26 * s, glassTop}, {cx + 22 * s, glassBottom}, {cx - 22 * s, glassBottom}},
        glass);
    // the candle under it
    float fh = 24 * s, ftop = flameY - fh * 0.75f;
    fillRect(c, cx - 5 * s, ftop + fh + 1 * s, cx + 5 * s, glassBottom,
             [=](float x, float) { return mix(hex(0xd8b890), hex(0x8a5a30), clamp01(std::abs(x - cx) / (5 * s))); });
    fillEllipse(c, cx, ftop + fh + 1 * s, 5 * s, 1.5f * s, hex(0xf0d8b0));
    // the flame: a teardrop, white at its heart
    auto inFlame = [=](float x, float y) {
        float v = (y - ftop) / fh;
        if (v < 0 || v > 1) return false;
        float hw = 7 * s * std::sqrt(v) * std::sqrt(std::max(0.0f, 1 - v * v * v));
        return std::abs(x - cx) < hw;
    };
    fillCoverage(c, cx - 8 * s, ftop, cx + 8 * s, ftop + fh, inFlame, [=](float x, float y) {
        float d = std::hypot((x - cx) / (5 * s), (y - (ftop + fh * 0.7f)) / (10 * s));
        return ramp(hex(0xffffff), hex(0xfff0a0), hex(0xff9a30), d, 0.5f);
    });
    // frame bars and base
    for (float f : {-1.0f, 1.0f})
        strokeLine(c, cx + f * 26 * s, glassTop, cx + f * 22 * s, glassBottom, 3.5f * s, iron);
    fillPolygon(c,
                {{cx - 18 * s, glassTop + 4 * s},
                 {cx - 12 * s, glassTop + 4 * s},
                 {cx - 16 * s, glassBottom - 6 * s},
                 {cx - 20 * s, glassBottom - 6 * s}},
                hex(0xffe8b0), 0.25f);
    fillPolygon(c,
                {{cx - 25 * s, glassBottom},
                 {cx + 25 * s, glassBottom},
                 {cx + 16 * s, glassBottom + 8 * s},
                 {cx - 16 * s, glassBottom + 8 * s}},
                metal(cx - 25 * s, cx + 25 * s));
    fillEllipse(c, cx, glassBottom + 10 * s, 5 * s, 3 * s, iron);
    addGlow(c, cx, flameY - 4 * s, 12 * s, hex(0xffd890), 0.4f);
}

// A row of low roofs against the sky, a few windows still lit.
inline void skyline(Canvas& c, float base, float maxHeight, Rgb body, float windowLight, std::uint32_t seed) {
    float x = -10;
    for (int i = 0; x < c.width; ++i) {
        float w = 30 + 70 * hash01(i, 0, seed), h = maxHeight * (0.35f + 0.65f * hash01(i, 1, seed));
        float top = base - h;
        fillRect(c, x, top, x + w, base, body);
        if (hash01(i, 2, seed) < 0.3f) fillRect(c, x + w * 0.6f, top - 10, x + w * 0.7f, top, body);
        for (float wy = top + 6; wy < base - 4; wy += 9)
            for (float wx = x + 5; wx < x + w - 6; wx += 8)
                if (hash01(static_cast<int>(wx), static_cast<int>(wy), seed + 3) < 0.12f)
                    fillRect(c, wx, wy, wx + 3, wy + 4, tone::warmWindow * windowLight);
        x += w;
    }
}

// The closing touch of every picture: a little grain, darker corners.
inline void finish(Canvas& c, std::uint32_t seed, float grainAmount = 0.035f, float vignetteAmount = 0.3f) {
    grain(c, grainAmount, seed);
    vignette(c, vignetteAmount);
}

}  // namespace gfx
