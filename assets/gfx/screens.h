// The pictures of the program's own screens: loading logo, loading picture and block, main page, panel,
// small logo and the photo arrows.
#pragma once

#include "props.h"
#include "windows/screen_places.h"

namespace gfx {

constexpr const char* partyName = "lANtERn'99";

// Gold title lettering: dark rim, warm glow behind, bevelled gradient face.
inline void goldTitle(Canvas& c, std::string_view text, int x, int y, int scale, float glow) {
    Mask face = textMask(text, scale, scale >= 3);
    int pad = scale * 3;
    Mask halo = blurred(face, std::max(1, scale), pad);
    addMask(c, halo, x - pad, y - pad, tone::amber, glow);
    Mask rim = blurred(face, std::max(1, scale / 4), pad);
    for (float& a : rim.a) a = smoothstep(0.02f, 0.2f, a);
    stampMask(c, rim, x - pad, y - pad, flat(hex(0x1c0c04)), 0.9f);
    int bevel = std::max(1, scale / 4);
    stampMask(c, face, x, y, [&, scale, bevel](float fx, float fy) {
        float t = (fy - scale) / (7.0f * scale);
        Rgb col = ramp(hex(0xfff6c8), hex(0xffc452), hex(0xb4521a), t, 0.42f);
        int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        if (face.at(ix, iy - bevel) < 0.5f) col = mix(col, hex(0xffffff), 0.55f);
        if (face.at(ix, iy + bevel) < 0.5f) col = col * 0.55f;
        return col;
    });
}

// LTN: the lantern hanging in the dark over the title, a sleeping town below.
inline Canvas paintLogo() {
    Canvas c(640, 480);
    paintAll(c, [](float x, float y) {
        float d = std::hypot((x - 320) / 330, (y - 170) / 260);
        Rgb base = ramp(hex(0x4a2614), hex(0x1a1426), hex(0x05060e), d, 0.45f);
        float fog = fbm(x, y * 1.8f, 60, 11);
        return base * (0.8f + 0.45f * fog) + hex(0x1a2250) * smoothstep(330, 450, y);
    });
    skyline(c, 480, 72, hex(0x07080f), 0.45f, 5);
    strokeLine(c, 320, 0, 320, 34, 3, hex(0x1a1612));
    for (float y = 4; y < 34; y += 8) fillEllipse(c, 320, y, 2.5f, 4, hex(0x2a2018));
    lantern(c, 320, 30, 2.2f);
    addGlow(c, 320, 170, 140, hex(0xff9a40), 0.22f);
    addGlow(c, 320, 160, 60, hex(0xffc070), 0.12f);
    int scale = 10, w = textWidth(partyName, scale);
    goldTitle(c, partyName, 320 - w / 2, 276, scale, 0.55f);
    Mask sub = textMask("iNViTAtiOn", 3, true, 2);
    stampMask(c, sub, 320 - sub.w / 2, 366, flat(hex(0xe8a85a)));
    finish(c, 12, 0.03f, 0.35f);
    return c;
}

// LP: a dark plate with the word for loading and a frame around the strip the blocks fill, a dot under each block.
inline Canvas paintLoading() {
    Canvas c(113, 36, hex(0x0a0a10), 0);
    fillRoundRect(c, 0, 0, 113, 35, 5, [](float, float y) { return mix(hex(0x2a2640), hex(0x12121e), y / 35); });
    // The strip in the plate's own pixels, where the show draws the blocks over it.
    const float left = progressBlockPlace(0).x - LoadingPlate.x, top = progressBlockPlace(0).y - LoadingPlate.y;
    const float right = progressBlockPlace(ProgressBlocks).x - LoadingPlate.x, bottom = top + 19;
    fillRect(c, left - 1, top - 1, right + 1, bottom + 1, hex(0xd88a36));  // frame
    fillRect(c, left, top, right, bottom,
             [=](float, float y) { return mix(hex(0x16100c), hex(0x241810), (y - top) / (bottom - top)); });
    Mask word = textMask("ŁADOWANIE", 1, false);
    stampMask(c, word, 57 - word.w / 2, -1, flat(hex(0xffd88a)));
    for (int i = 0; i < ProgressBlocks; ++i) {
        const float x = progressBlockPlace(i).x - LoadingPlate.x + 5;
        fillRect(c, x, 31.5f, x + 3, 33, hex(0x8a6038));
    }
    return c;
}

// LB: one block of the bar; it has no side edges, so six of them join into one.
inline Canvas paintBlock() {
    Canvas c(13, 19);
    paintAll(c, [](float, float y) {
        float t = y / 19;
        Rgb col = ramp(hex(0xfff0b0), hex(0xffa640), hex(0x9a4010), t, 0.35f);
        if (y < 2) col = mix(col, hex(0xffffff), 0.4f);
        return col;
    });
    return c;
}

// MAINPAGE: a quiet night blue under a header band with the party's name.
inline Canvas paintMainPage() {
    Canvas c(640, 480);
    paintAll(c, [](float x, float y) {
        float t = (y - 76) / 404;
        Rgb base = mix(hex(0x1a2040), hex(0x0c0f20), clamp01(t));
        float fog = fbm(x, y * 1.5f, 90, 21);
        return base * (0.82f + 0.36f * fog) + hex(0x1a1c3a) * smoothstep(340, 470, y);
    });
    skyline(c, 480, 70, hex(0x0b0d1c), 0.22f, 8);
    fillRect(c, 0, 0, 640, 72, [](float x, float y) {
        Rgb col = mix(hex(0x2a2a4e), hex(0x151a34), y / 72);
        return col * (0.9f + 0.2f * fbm(x, y, 40, 22));
    });
    addGlow(c, 40, 38, 60, 40, hex(0xff9a40), 0.35f);
    fillRect(c, 0, 72, 640, 73, hex(0xe09a48));
    fillRect(c, 0, 73, 640, 75, hex(0x5a3416));
    fillRect(c, 0, 75, 640, 76, hex(0x07080f));
    lantern(c, 40, 6, 0.6f);
    goldTitle(c, partyName, 78, 12, 4, 0.45f);
    Mask sub = textMask("iNViTAtiOn", 2, false, 2);
    stampMask(c, sub, 620 - sub.w, 40, flat(hex(0xd89a52)));
    finish(c, 23, 0.025f, 0.25f);
    return c;
}

// PANEL: a dark bar with the key legend; the rows above its amber edge are see-through.
inline Canvas paintPanel() {
    Canvas c(640, 26, hex(0x10142a), 0);
    fillRect(c, 0, 3, 640, 4, hex(0xe09a48));
    fillRect(c, 0, 4, 640, 26, [](float x, float y) {
        return mix(hex(0x232846), hex(0x0e1124), (y - 4) / 22) * (0.93f + 0.14f * fbm(x, y, 30, 31));
    });
    struct Entry {
        const char* key;
        const char* label;
    };
    const Entry entries[] = {{"F1", "Zaproszenie"}, {"F2", "English"}, {"F3", "Dojazd"}, {"ESC", "Koniec"}};
    for (int i = 0; i < 4; ++i) {
        float x = 24 + i * 160;
        int kw = textWidth(entries[i].key, 1);
        fillRoundRect(c, x, 8, x + kw + 10, 21, 3,
                      [](float, float y) { return mix(hex(0xffd27a), hex(0xc06a20), (y - 8) / 13); });
        drawText(c, static_cast<int>(x) + 5, 9, entries[i].key, 1, hex(0x2a1406));
        drawText(c, static_cast<int>(x) + kw + 16, 9, entries[i].label, 1, hex(0xf0e4cc));
    }
    return c;
}

// LOGOSIK: the name small, on a plate.
inline Canvas paintSmallLogo() {
    Canvas c(115, 22);
    fillRoundRect(c, 0, 0, 115, 22, 4, [](float, float y) { return mix(hex(0x2a2a4e), hex(0x10122a), y / 22); });
    addGlow(c, 57, 11, 40, 8, tone::amber, 0.2f);
    goldTitle(c, partyName, 58 - textWidth(partyName, 2) / 2, 2, 2, 0.3f);
    return c;
}

// AR_R points left (previous photo), AR_L right (next); the background is the green key.
inline Canvas paintArrow(bool pointsLeft) {
    Canvas c(15, 9, hex(0x141a30), 0);
    auto px = [&](float x) { return pointsLeft ? x : 15 - x; };
    fillPolygon(c,
                {{px(0), 4.5f}, {px(7), 0}, {px(7), 2.5f}, {px(15), 2.5f}, {px(15), 6.5f}, {px(7), 6.5f}, {px(7), 9}},
                [](float, float y) { return ramp(hex(0xfff2c0), hex(0xffb448), hex(0xc0601c), y / 9); });
    return c;
}

}  // namespace gfx
