// The nine photos of the way from the station to the venue, one evening at dusk, in the order shown.
#pragma once

#include "props.h"

namespace gfx {

// Paints nine fixed scenes as 320 by 173 pictures, one function per scene, and paintPhoto picks
// one by its number. Each painter makes its own Canvas, lays the background pixel by pixel, stacks
// shapes and glows over it from back to front, calls finish with its own number and returns the
// canvas by value. Painters share no mutable state, so they can run in any order, but inside one
// the order of calls decides what covers what. Halls and streets get their depth from castBox,
// which turns a pixel into a wall, a position on it and a depth. Other scenes divide by distance
// themselves or use flat bands.
constexpr int photoW = 320, photoH = 173;

// A box seen from inside, for halls and streets: the view point looks down the depth axis towards (vx, vy).
// Screen = vanishing point + world / z; `left`, `right`, `up`, `down` are the walls' distances at z = 1.
struct Box {
    // With the walls' distances equal to the vanishing point's distances from the picture's edges,
    // depth 1 lies exactly on the frame. Larger distances push a wall outside it: in a box with vx
    // 160 and left 210, column 0 first meets the left wall at z = 210 / 160, about 1.31.
    float vx, vy, left, right, up, down, back;
};

// Names the surface a ray meets first; the painters branch on it to choose colours.
enum class Face { Floor, Ceiling, Left, Right, Back };

// The meaning of u depends on the face: on Left and Right it repeats the depth z, on the others it
// is the sideways offset from the view axis. v is negative above eye level and positive below it.
struct Hit {
    Face face;
    float u, v, z;  // u across (or along for walls), v up/down, z depth
};

// Finds the nearest surface by working out the depth at which the pixel's ray reaches each plane
// and taking the smallest. For the box {150, 80, 150, 170, 80, 93, 2.7} and pixel (75, 100), dx is
// -75 and dy is 20, so the side wall is at 150 / 75 = 2, the floor at 93 / 20 = 4.65 and the back
// at 2.7. The left wall wins, with u = 2 and v = 40.
inline Hit castBox(const Box& b, float x, float y) {
    float dx = x - b.vx, dy = y - b.vy;
    // A ray level with the eye never meets floor or ceiling, so 1e9 stands in for infinity and
    // avoids dividing by zero. The next line does the same for a ray straight ahead.
    float zy = dy > 0 ? b.down / dy : dy < 0 ? b.up / -dy : 1e9f;
    float zx = dx < 0 ? b.left / -dx : dx > 0 ? b.right / dx : 1e9f;
    float z = std::min({zy, zx, b.back});
    // Comparing floats with == works here because z is a copy of one of the three values. The
    // order settles ties: back before floor or ceiling, and those before the side walls.
    if (z == b.back) return {Face::Back, dx * z, dy * z, z};
    if (z == zy) return {dy > 0 ? Face::Floor : Face::Ceiling, dx * z, dy * z, z};
    return {dx < 0 ? Face::Left : Face::Right, z, dy * z, z};
}

// A plate with lettering centred on it.
inline void plate(Canvas& c, float x0, float y0, float x1, float y1, Rgb bg, std::string_view text, Rgb ink,
                  int scale = 1) {
    fillRect(c, x0, y0, x1, y1, bg);
    int w = textWidth(text, scale);
    // The text's middle is put on the plate's middle, and a row starts 4.5 pixels per scale step
    // above it: for a plate from y 16 to 26 that is 21 - 4.5 = 16.5, cut to 16. Text wider than
    // the plate sticks out equally on both sides, as nothing here shortens it.
    drawText(c, static_cast<int>((x0 + x1 - w) / 2), static_cast<int>((y0 + y1) / 2 - 4.5f * scale), text, scale, ink);
}

// An upward arrow, the sign for straight ahead, its tip at (x, y).
inline void arrowUp(Canvas& c, float x, float y, float s, Rgb col) {
    // The outline runs from the tip round the right side and back up the left. The head is 1.2 s
    // wide, the shaft 0.6 s, and the whole shape reaches s below y.
    fillPolygon(c,
                {{x, y},
                 {x + s * 0.6f, y + s * 0.5f},
                 {x + s * 0.3f, y + s * 0.5f},
                 {x + s * 0.3f, y + s},
                 {x - s * 0.3f, y + s},
                 {x - s * 0.3f, y + s * 0.5f},
                 {x - s * 0.6f, y + s * 0.5f}},
                col);
}

// A right-pointing arrow glyph drawn as a shape.
inline void arrowRight(Canvas& c, float x, float y, float s, Rgb col) {
    // Here (x, y) is the middle of the tail, not the tip, which lies at x + s. A caller has to
    // leave s of room to the right and 0.6 s above and below.
    fillPolygon(c,
                {{x, y - s * 0.3f},
                 {x + s * 0.5f, y - s * 0.3f},
                 {x + s * 0.5f, y - s * 0.6f},
                 {x + s, y},
                 {x + s * 0.5f, y + s * 0.6f},
                 {x + s * 0.5f, y + s * 0.3f},
                 {x, y + s * 0.3f}},
                col);
}

// A car from the side, its wheels on `ground`, `len` long.
inline void car(Canvas& c, float x, float ground, float len, Rgb paint, bool lit) {
    // All parts scale from len, so one number sizes the car: a length of 52 gives a height of 15.6
    // and wheels of radius 4.94.
    float h = len * 0.3f, wheel = len * 0.095f;
    // The shade depends on the height between roof and ground alone, so cabin and lower body,
    // filled separately with this shader, join without a visible step.
    Shader body = [=](float, float y) { return mix(paint * 1.25f, paint * 0.55f, clamp01((y - (ground - h)) / h)); };
    fillPolygon(c,
                {{x + len * 0.2f, ground - h * 0.58f},
                 {x + len * 0.33f, ground - h},
                 {x + len * 0.7f, ground - h},
                 {x + len * 0.84f, ground - h * 0.58f}},
                body);
    fillPolygon(c,
                {{x + len * 0.26f, ground - h * 0.6f},
                 {x + len * 0.355f, ground - h * 0.92f},
                 {x + len * 0.5f, ground - h * 0.92f},
                 {x + len * 0.5f, ground - h * 0.6f}},
                hex(0x9ab0d0) * (lit ? 1.0f : 0.45f));
    fillPolygon(c,
                {{x + len * 0.52f, ground - h * 0.6f},
                 {x + len * 0.52f, ground - h * 0.92f},
                 {x + len * 0.68f, ground - h * 0.92f},
                 {x + len * 0.78f, ground - h * 0.6f}},
                hex(0x9ab0d0) * (lit ? 1.0f : 0.45f));
    // The lower body starts at 0.62 h, slightly above the windows' lower edge at 0.6 h, so it must
    // be filled after them to cover the seam.
    fillRoundRect(c, x, ground - h * 0.62f, x + len, ground - wheel * 0.6f, len * 0.05f, body);
    strokeLine(c, x + len * 0.03f, ground - h * 0.4f, x + len * 0.97f, ground - h * 0.4f, 1, paint * 1.6f, 0.6f);
    for (float wx : {x + len * 0.2f, x + len * 0.8f}) {
        // The wheel's centre is one radius above ground, so the tyre just touches it. Wheels come
        // last because the body would otherwise hide their upper halves.
        fillEllipse(c, wx, ground - wheel, wheel, wheel, hex(0x0c0c10));
        fillEllipse(c, wx, ground - wheel, wheel * 0.5f, wheel * 0.5f, hex(0x8a8c94));
    }
}

// --- photo 1: the station hall and its departure board -----------------------------------------------------
inline Canvas stationHall() {
    Canvas c(photoW, photoH);
    // The four distances match the view point's distance to the picture's edges, so the hall's
    // section at depth 1 is the frame itself. The back wall at 2.7 shrinks to about x 94 to 213
    // and y 50 to 114.
    const Box box{150, 80, 150, 170, 80, 93, 2.7f};
    auto ceilingLight = [](float u, float z) {
        // One unit of z counts as 160 world units, which puts depth on the same scale as u. A
        // light strip starts every 55 units and is 0.16 * 55 = 8.8 deep; the first one in view
        // begins at z = 3 * 55 / 160, about 1.03.
        float band = std::fmod(z * 160 / 55, 1.0f);
        return (band < 0.16f && std::abs(u) < 95) ? 1.0f : 0.0f;
    };
    paintAll(c, [&](float x, float y) {
        Hit h = castBox(box, x, y);
        float fog = clamp01((h.z - 1) / 2.2f);
        Rgb col;
        switch (h.face) {
            case Face::Ceiling:
                col = ceilingLight(h.u, h.z) > 0 ? tone::fluorescent
                                                 : hex(0x3c3f4c) * (0.8f + 0.3f * fbm(h.u, h.z * 90, 20, 3));
                break;
            case Face::Floor: {
                // floor is needed because u is negative left of the view point. A plain cast would
                // send both -10 / 26 and 10 / 26 to 0 and make a double-width tile in the middle;
                // floor gives -1 and 0. The low bit of tu + tz then alternates correctly for
                // negative sums too.
                int tu = static_cast<int>(std::floor(h.u / 26)), tz = static_cast<int>(std::floor(h.z * 160 / 26));
                col = ((tu + tz) & 1) ? hex(0x8c8270) : hex(0x5e5650);
                // The whole tile numbers go into the hash, so a tile has one tint all over instead
                // of noise per pixel.
                col = col * (0.88f + 0.24f * hash01(tu, tz, 4));
                // The sheen repeats with the same 55-unit step as the ceiling strips. It peaks
                // where the step's fraction is 0.58, half a step from the middle of a strip at
                // 0.08, and it is weighted by distance from the hall's axis.
                float shine = std::exp(-std::pow(std::fmod(h.z * 160 / 55 + 0.92f, 1.0f) - 0.5f, 2) * 40) *
                              smoothstep(120, 60, std::abs(h.u));
                col = col + tone::fluorescent * (0.22f * shine);
                break;
            }
            case Face::Left:
            case Face::Right: {
                float hv = h.v;  // below 0 is up
                col = hv > 30 ? hex(0x4a3c36) : hex(0xa49684);
                // The rail covers heights 28 to 31 and so overlaps both wall colours. It has to
                // follow the line that picks them, or it would be painted over.
                if (hv > 28 && hv < 31) col = hex(0x2a2220);
                float panel = std::fmod(h.u * 160 / 70, 1.0f);
                if (hv < 25 && hv > -45 && panel > 0.15f && panel < 0.45f) col = mix(hex(0x2c2e60), hex(0xa06a78), clamp01((hv + 45) / 70));  // windows: the evening outside
                col = col * (0.9f + 0.15f * fbm(h.u * 80, hv, 12, 5));
                break;
            }
            case Face::Back:
                col = h.v > 20 ? hex(0x54463e) : hex(0xb2a38e);
                // The wider opening is filled first and the narrower one over it, which leaves a
                // dark frame 4 units thick at the sides and top.
                if (std::abs(h.u + 20) < 34 && h.v > -20) col = hex(0x262a3a);  // the passage to the platforms
                if (std::abs(h.u + 20) < 30 && h.v > -16)
                    col = mix(hex(0x4a5878), hex(0x1a1e2a), clamp01((h.v + 16) / 60));
                break;
        }
        // Haze grows with depth: at the back wall fog is 1.7 / 2.2 = 0.77, so about 27 percent of
        // the grey is mixed in.
        return mix(col, hex(0x6a6a74), fog * 0.35f);
    });
    addGlow(c, 150, 30, 120, 30, tone::fluorescent, 0.12f);
    // departure board hanging from the ceiling
    for (float rx : {92.0f, 208.0f}) strokeLine(c, rx, 0, rx, 16, 1.5f, hex(0x202226));
    // The board starts at y 14 and its rods end at 16, so filling it after the rods hides their
    // lower ends.
    fillRect(c, 70, 14, 230, 60, hex(0x2a2c30));
    fillRect(c, 72, 16, 228, 58, hex(0x0c0d12));
    plate(c, 72, 16, 228, 26, hex(0x1c3a8a), "ODJAZDY   DEPARTURES", hex(0xffffff));
    const char* rows[3] = {"17:05 KRAKÓW     3", "17:22 GDAŃSK     1", "17:40 POZNAŃ     4"};
    // Rows start at y 27, 37 and 47, which fits the dark panel ending at 58. A fourth row at 57
    // would run off it.
    for (int i = 0; i < 3; ++i) drawText(c, 78, 27 + i * 10, rows[i], 1, hex(0xffb830));
    addGlow(c, 150, 40, 60, 18, hex(0xffb830), 0.08f);
    // the information desk sign on the left, the way out to the right
    fillRect(c, 14, 64, 92, 78, hex(0xf2f2f0));
    fillRect(c, 15, 65, 28, 77, hex(0x1c4aa8));
    drawText(c, 20, 65, "i", 1, hex(0xffffff));
    drawText(c, 31, 65, "INFORMACJA", 1, hex(0x1c2a5a));
    strokeLine(c, 40, 44, 40, 64, 1, hex(0x202226));
    strokeLine(c, 70, 50, 70, 64, 1, hex(0x202226));
    fillRect(c, 232, 66, 304, 80, hex(0x1a8a4a));
    drawText(c, 237, 67, "WYJŚCIE", 1, hex(0xffffff));
    arrowRight(c, 283, 73, 16, hex(0xffffff));
    addGlow(c, 268, 73, 40, 10, hex(0x40ff90), 0.12f);
    strokeLine(c, 250, 46, 250, 66, 1, hex(0x202226));
    strokeLine(c, 290, 40, 290, 66, 1, hex(0x202226));
    // travellers
    person(c, 60, 150, 62, hex(0x1e1a22));
    person(c, 118, 124, 40, hex(0x2a2430));
    person(c, 131, 123, 38, hex(0x3a2a2a));
    person(c, 205, 133, 48, hex(0x221e2a));
    fillRect(c, 212, 120, 222, 133, hex(0x4a2a1a));  // a suitcase
    person(c, 268, 160, 74, hex(0x18161c));
    // finish comes after the last shape, so that it works on the complete picture. The painters
    // pass 101 to 109, one number each.
    finish(c, 101);
    return c;
}

// --- photo 2: the main exit, the evening outside its glass ---------------------------------------------------
inline Canvas mainExit() {
    Canvas c(photoW, photoH);
    // The side walls stand at 210, wider than the half picture of 160, so they first appear at
    // depth 1.31. The glass front at 1.9 covers about x 50 to 270 and ends near y 131, where the
    // door leaves drawn later also end.
    const Box box{160, 84, 210, 210, 84, 89, 1.9f};
    paintAll(c, [&](float x, float y) {
        Hit h = castBox(box, x, y);
        Rgb col;
        switch (h.face) {
            case Face::Ceiling: {
                float band = std::fmod(h.z * 160 / 50, 1.0f);
                col = band < 0.14f && std::abs(h.u) < 140 ? tone::fluorescent : hex(0x34363f);
                break;
            }
            case Face::Floor: {
                int tu = static_cast<int>(std::floor(h.u / 30)), tz = static_cast<int>(std::floor(h.z * 160 / 30));
                col = (((tu + tz) & 1) ? hex(0x7a7068) : hex(0x5a524c)) * (0.9f + 0.2f * hash01(tu, tz, 6));
                col = col + hex(0xf0a060) * (0.35f * smoothstep(1.2f, 1.9f, h.z) * smoothstep(220, 60, std::abs(h.u)));
                break;
            }
            case Face::Left:
            case Face::Right:
                col = h.v > 25 ? hex(0x463a34) : hex(0x9a8c7c);
                col = col * (0.9f + 0.14f * fbm(h.u * 90, h.v, 14, 7));
                break;
            case Face::Back: {
                // glass front: the square outside, framed by mullions
                float gx = x, gy = y;
                // The view outside uses screen coordinates, while the mullions below use h.u and
                // h.v, which are world units on the glass. A mullion step of 44 is therefore about
                // 23 pixels on screen.
                Rgb out = duskSky(gx * 2, gy - 38, 72, 8);
                int block = static_cast<int>(gx / 14);
                // One hash per 14-pixel column gives each block a flat roof somewhere between y 80
                // and 94. The ground test further down then overwrites everything below 112.
                if (gy > 80 + 14 * hash01(block, 0, 9)) {
                    out = hex(0x2a2848);
                    if (hash01(static_cast<int>(gx / 3), static_cast<int>(gy / 4), 10) < 0.12f)
                        out = tone::warmWindow * 0.8f;
                }
                if (gy > 112) out = hex(0x3a3440);
                // fmod keeps the sign of its argument. Adding 400 keeps it positive, since u does
                // not go below -210 here, so the spacing stays even across the middle.
                float mx = std::fmod(h.u + 400, 44.0f);
                bool mullion = mx < 3 || std::abs(h.v + 10) < 2 || std::abs(h.v - 40) < 1.5f || h.v > 86;
                bool wall = h.v < -60;
                // The solid wall takes precedence over the mullions, which would otherwise
                // continue as stripes above the glass.
                col = wall ? hex(0x5a4c44) : mullion ? hex(0x1c1c22) : out;
                break;
            }
        }
        return col;
    });
    for (float lx : {70.0f, 120.0f, 205.0f, 250.0f}) addGlow(c, lx, 96, 5, tone::sodium, 0.9f);
    // door leaves and their handles
    for (int d = 0; d < 3; ++d) {
        // Three double doors, 32 wide with gaps of 8, start at 104, 144 and 184. The line at dx +
        // 16 splits each into two leaves, and the handle bar crosses that split.
        float dx = 104 + d * 40;
        for (float ex : {dx, dx + 32}) strokeLine(c, ex, 86, ex, 131, 3, hex(0x1c1c22));
        strokeLine(c, dx, 87, dx + 32, 87, 3, hex(0x1c1c22));
        strokeLine(c, dx + 16, 88, dx + 16, 131, 1.5f, hex(0x1c1c22));
        strokeLine(c, dx + 10, 112, dx + 22, 112, 1.5f, hex(0xc0c4cc));
    }
    fillRect(c, 126, 50, 194, 62, hex(0x148a44));
    drawText(c, 131, 51, "WYJŚCIE", 1, hex(0xffffff));
    arrowUp(c, 184, 51, 10, hex(0xffffff));  // the doors are straight ahead
    addGlow(c, 160, 56, 40, 10, hex(0x40ff90), 0.15f);
    addGlow(c, 160, 110, 110, 30, hex(0xffb070), 0.14f);
    // pillars in front
    for (float px : {22.0f, 284.0f}) {
        // The shading runs over the pillar's own 28 pixels, from px - 14. Pillars are filled after
        // the glows so that the light behind does not brighten them.
        fillRect(c, px - 14, 0, px + 14, 173,
                 [=](float x, float) { return mix(hex(0x8a7c6c), hex(0x3a322e), clamp01((x - (px - 14)) / 28)); });
    }
    person(c, 132, 132, 44, hex(0x0e0c14));
    person(c, 186, 134, 46, hex(0x120e16));
    person(c, 95, 152, 70, hex(0x16121a));
    finish(c, 102);
    return c;
}

// --- photo 3: just outside the main exit, the facade running away on the left, the square ahead -------------
inline Canvas stationExit() {
    Canvas c(photoW, photoH);
    // The view point sits far to the right so that the left wall gets most of the picture. vy is
    // also the horizon for the sky, the skyline and the paving, so these have to move together.
    const float vx = 250, vy = 98;
    paintAll(c, [&](float x, float y) { return duskSky(x, y, vy, 13); });
    skyline(c, vy, 22, hex(0x262448), 0.5f, 14);
    // far across the square: the supermarket's billboard the next photo walks to
    for (float lx : {268.0f, 292.0f}) strokeLine(c, lx, 84, lx, 99, 1.4f, hex(0x1a1a22));
    fillRect(c, 258, 66, 302, 85, hex(0xe8ecf4));
    fillRect(c, 258, 66, 302, 76, hex(0x1c3a9a));
    drawTextCentred(c, 280, 66, "TESCO", 1, hex(0xffffff));
    addGlow(c, 280, 74, 30, 12, hex(0xfff0d0), 0.25f);
    // the facade (a wall on the left, 190 to the side) and the paving, seen from beside the doors
    const Box box{vx, vy, 190, 1e5f, 1e5f, 45, 1e5f};
    // The loop writes to the canvas directly because it must be able to leave a pixel alone. Sky,
    // skyline and billboard are already there, and continue keeps them wherever no facade or
    // paving is hit.
    for (int py = 0; py < photoH; ++py)
        for (int px = 0; px < photoW; ++px) {
            const float x = px + 0.5f, y = py + 0.5f;
            Hit h = castBox(box, x, y);
            Rgb col;
            if (h.face == Face::Left) {
                // v grows downwards from eye level and is 45 at the pavement, so 45 - v is the
                // height above ground. On this wall u is the depth, hence z.
                const float height = 45 - h.v, z = h.u;
                // Above the roof the pixel keeps the sky painted earlier.
                if (height > 170) continue;
                col = mix(hex(0x9a8c98), hex(0x5a5062), clamp01((120 - height) / 120)) *
                      (0.88f + 0.16f * fbm(z * 160, height, 8, 16));
                if (height > 150 && height < 160) col = hex(0x4a4052);
                // This stretch of depth lands at about x 69 to 141 on screen. The glass, the doors
                // and the light on the paving all refer to it.
                const bool hall = z > 1.05f && z < 1.75f;
                if (hall && height > 62 && height < 138) {  // the glass hall above the doors, lit from within
                    col = mix(hex(0xffd890), hex(0xe08a40), (height - 62) / 76) * (0.85f + 0.25f * valueNoise(z * 90, height, 8, 19));
                    // Bars stand every 0.1 of depth, and cross bars every 19 units cut the 76-unit
                    // height into four rows.
                    if (std::fmod(z, 0.1f) < 0.012f || std::fmod(height - 62, 19) < 1.6f) col = hex(0x3a2e30);
                }
                if (hall && height < 50) {  // the doors
                    col = mix(hex(0xfff0c8), hex(0xffc070), height / 50);
                    // The stretch is 0.7 deep, so a step of 0.14 makes five doors. The lintel
                    // takes the top 4 units, from 46 to 50.
                    if (std::fmod(z - 1.05f, 0.14f) < 0.014f || height > 46) col = hex(0x2a2030);
                }
                if (z > 1.9f) {  // the lower wing: rows of smaller windows
                    float f = std::fmod(z * 6, 1.0f);
                    // The hash gets the window's column and row, not the pixel, so a window is
                    // wholly lit or wholly dark. The split at 60 falls between the two rows, 18 to
                    // 44 and 70 to 100.
                    int wi = static_cast<int>(z * 6), wj = height > 60 ? 1 : 0;
                    if (f > 0.3f && f < 0.75f && ((height > 18 && height < 44) || (height > 70 && height < 100)))
                        col = hash01(wi, wj, 17) < 0.55f ? tone::warmWindow * 0.85f : hex(0x262a50);
                }
                col = mix(col, hex(0x3a3458), clamp01((z - 1) / 6) * 0.5f);
            } else if (h.face == Face::Floor) {
                int tu = static_cast<int>(std::floor(h.u / 22)), tz = static_cast<int>(std::floor(h.z * 160 / 22));
                col = (((tu + tz) & 1) ? hex(0x4a4654) : hex(0x3e3a48)) * (0.9f + 0.2f * hash01(tu, tz, 15));
                // The light from the hall is a bell curve over depth, centred on 1.4, the middle
                // of the hall's 1.05 to 1.75, and weighted by nearness to the wall at u = -190.
                float pool = std::exp(-std::pow((h.z - 1.4f) / 0.45f, 2)) * smoothstep(-60, -190, h.u);
                col = col + hex(0xffb060) * (0.45f * pool);
                col = mix(col, hex(0x3a3250), clamp01(h.z / 30) * 0.5f);
            } else {
                continue;
            }
            c.at(px, py) = col;
        }
    addGlow(c, 100, 132, 60, 18, hex(0xffc070), 0.3f);
    // the sign over the doors, standing out from the wall towards us: the way out is the way in
    strokeLine(c, 103, 82, 112, 82, 1.4f, hex(0x22222a));
    fillRect(c, 112, 70, 164, 96, hex(0x148a44));
    drawTextCentred(c, 138, 71, "WYJŚCIE", 1, hex(0xffffff));
    drawTextCentred(c, 138, 83, "WEJŚCIE", 1, hex(0xffffff));
    addGlow(c, 138, 83, 36, 16, hex(0x40ff90), 0.15f);
    // the station clock on its bracket further along
    strokeLine(c, 145, 50, 151, 50, 1.2f, hex(0x22222a));
    fillEllipse(c, 157, 50, 7, 7, hex(0x2a2430));
    fillEllipse(c, 157, 50, 6, 6, hex(0xf4ecd8));
    strokeLine(c, 157, 50, 157, 45.5f, 1, hex(0x1a1a20));
    strokeLine(c, 157, 50, 160, 51, 1, hex(0x1a1a20));
    addGlow(c, 157, 50, 8, hex(0xfff0c0), 0.2f);
    // the square: lamps getting smaller towards the billboard, a taxi, people on their way
    for (float z : {0.85f, 1.7f, 3.2f}) streetLamp(c, vx - 60 / z, vy + 45 / z, 95 / z, 12 / z, 1.2f / z);
    car(c, 262, 126, 52, hex(0xc8b060), false);
    // The car is 0.3 * 52 = 15.6 high, so its roof is at about y 110.4 and this lit box sits on
    // it. It must move with the car.
    fillRect(c, 282, 108, 290, 111, hex(0xffe080));
    // Figures follow the same perspective: feet 20 and 14 pixels below the horizon mean depths
    // 2.25 and 3.2, and heights of 24 and 17 pixels then both stand for about 54 units. Moving one
    // means scaling it too.
    person(c, 214, 118, 24, hex(0x1a1628));
    person(c, 226, 112, 17, hex(0x201a2a));
    person(c, 210, 166, 64, hex(0x100e18));
    finish(c, 103);
    return c;
}

// --- photo 4 (PHT5): the supermarket billboard, the street to the stop -----------------------------------------
inline Canvas billboard() {
    Canvas c(photoW, photoH);
    const float hy = 98, vx = 90;
    paintAll(c, [&](float x, float y) {
        if (y < hy) return duskSky(x, y, hy, 21);
        // This is the floor part of castBox written out, with an eye height of 70. The extra 0.5
        // keeps the divisor above zero on the horizon row, and fog reaches its limit at depth 14.
        float z = 70 / (y - hy + 0.5f), u = (x - vx) * z;
        float fog = clamp01(z / 14);
        Rgb col;
        if (u > -200 && u < -34) {  // the road, its centre line dashed
            col = tone::asphalt * (0.85f + 0.25f * fbm(u, z * 50, 6, 22));
            // The dash pattern runs over depth, with a quarter unit per dash and gap, so dashes
            // get shorter towards the horizon by themselves.
            if (std::abs(u + 115) < 1.5f && std::fmod(z * 4, 1.0f) < 0.5f) col = hex(0xd8d4c8);
            if (std::abs(u + 37) < 1.2f) col = hex(0xb8b4a8);
        } else if (u >= -34 && u < -28) {
            col = hex(0x7a7680);
        } else if (u >= -28 && u < 14) {  // the pavement to the stop
            // Eight units across and 1 / 20 of depth match, as 160 / 20 = 8, so the slabs are
            // square on the ground.
            int tu = static_cast<int>(std::floor(u / 8)), tz = static_cast<int>(std::floor(z * 20));
            col = (((tu + tz) & 1) ? hex(0x585464) : hex(0x504c5c)) * (0.92f + 0.14f * hash01(tu, tz, 23));
        } else {
            col = hex(0x18221f) * (0.7f + 0.6f * fbm(u, z * 40, 5, 25));
        }
        return mix(col, hex(0x3a3250), fog * 0.5f);
    });
    skyline(c, hy + 1, 30, hex(0x24223e), 0.5f, 24);
    // trees behind the grass
    for (int i = 0; i < 16; ++i) {
        float tx = 120 + i * 13 + 6 * hash01(i, 0, 26), top = 62 + 18 * hash01(i, 1, 26);
        fillEllipse(c, tx, top + 16, 12, 20, hex(0x141c24));
    }
    fillRect(c, 112, 88, 320, 99, hex(0x141c24));
    // the stop at the end of the pavement, people on the way
    fillRect(c, 86, 92, 98, 100, hex(0x2a3c5a));
    fillRect(c, 85, 91, 99, 93, hex(0x1a2030));
    addGlow(c, 92, 96, 10, hex(0x60d0ff), 0.6f);
    for (int i = 0; i < 6; ++i) {
        float z = 0.8f + i * 1.4f;
        // x = vx - 31 / z keeps each post at u = -31, on the kerb strip between -34 and -28.
        // Position, height and thickness are all divided by the same z, so the row shrinks evenly
        // towards the vanishing point.
        streetLamp(c, vx - 31 / z, hy + 70 / z, 110 / z, -16 / z, 1.6f / z);
    }
    person(c, vx - 8 / 2.2f, hy + 70 / 2.2f, 76 / 2.2f, hex(0x12101a));
    // a low railing between the pavement and the grass
    for (float z = 0.75f; z < 9; z *= 1.25f) {
        // Posts stand at u = 20, just beyond the pavement's edge at 14. The depth grows by a
        // quarter each time, and the minimum width of 0.8 keeps the distant posts from fading out.
        float x = vx + 20 / z, ground = hy + 70 / z;
        strokeLine(c, x, ground, x, ground - 22 / z, std::max(0.8f, 2.5f / z), hex(0x2a2a34));
    }
    // A straight rail stays straight in perspective, so its two ends at depths 0.75 and 9 are
    // enough. Heights 22 and 12 are subtracted from the eye height of 70 before dividing.
    for (float h : {22.0f, 12.0f})
        strokeLine(c, vx + 20 / 0.75f, hy + (70 - h) / 0.75f, vx + 20 / 9.0f, hy + (70 - h) / 9.0f, 1.3f,
                   hex(0x3a3a46));
    addGlow(c, 240, 150, 90, 16, hex(0xfff0d0), 0.08f);
    // billboard on two legs, lit from above
    for (float lx : {200.0f, 278.0f}) fillRect(c, lx - 2.5f, 80, lx + 2.5f, 146, hex(0x22222a));
    // The frame follows the legs and hides their tops, and the panel is inset by 3 on each side.
    fillRect(c, 150, 24, 316, 84, hex(0x1a1a22));
    fillRect(c, 153, 27, 313, 81, [](float x, float y) {
        return mix(hex(0xf4f4f8), hex(0xc8d4e8), (y - 27) / 54) *
               (0.75f + 0.3f * std::exp(-std::pow((x - 233) / 90, 2)));
    });
    fillRect(c, 153, 27, 313, 52, hex(0x1c3a9a));
    Mask word = textMask("TESCO", 3, false);
    // 233 is the middle of the panel, which runs from 153 to 313. Half the mask's own width is
    // subtracted, so another word would still be centred.
    stampMask(c, word, 233 - word.w / 2, 29, flat(hex(0xffffff)));
    drawText(c, 160, 55, "SUPERMARKET", 1, hex(0x1c2a5a));
    drawText(c, 160, 67, "CODZIENNIE 8-22", 1, hex(0x1c2a5a));
    fillEllipse(c, 290, 66, 13, 13, hex(0xd81e1e));
    drawTextCentred(c, 291, 62, "-20%", 1, hex(0xffffff));
    for (float lx : {176.0f, 233.0f, 290.0f}) {
        strokeLine(c, lx, 24, lx, 18, 1, hex(0x22222a));
        fillRect(c, lx - 5, 16, lx + 5, 19, hex(0x30303a));
        addGlow(c, lx, 26, 16, 10, hex(0xfff0d0), 0.35f);
    }
    finish(c, 104);
    return c;
}

// --- photo 5 (PHT4): the stop, its cold neon under the roof ------------------------------------------------------
inline Canvas busStop() {
    Canvas c(photoW, photoH);
    const float hy = 104;
    paintAll(c, [&](float x, float y) {
        if (y < hy) return duskSky(x, y, hy, 31);
        if (y < 138) {
            // The tile columns shift by a tenth of a column per row, which slants the joints. The
            // ground here is made of fixed bands, not computed from depth.
            int tu = static_cast<int>(std::floor(x / 16 + (y - hy) * 0.1f)), tz = static_cast<int>(y / 6);
            return (((tu + tz) & 1) ? hex(0x514c5c) : hex(0x47424f)) * (0.9f + 0.2f * hash01(tu, tz, 32));
        }
        if (y < 142) return hex(0x8a8690);
        Rgb col = tone::asphalt * (0.85f + 0.25f * fbm(x, y * 3, 5, 33));
        if (y > 160 && y < 163 && std::fmod(x, 60.0f) < 34) col = hex(0xd8d4c8);
        return col;
    });
    skyline(c, hy, 34, hex(0x24223e), 0.55f, 34);
    streetLamp(c, 22, 136, 92, 12, 1.3f);
    Rgb frame = hex(0x2c3038);
    // back glass, tinted, the evening through it
    fillRect(c, 62, 48, 238, 128, hex(0x6ab0e0), 0.22f);
    for (float mx : {62.0f, 120.0f, 180.0f, 238.0f}) fillRect(c, mx - 1.5f, 46, mx + 1.5f, 132, frame);
    fillRect(c, 62, 86, 238, 88, frame);
    // side panel with the timetable and a lit poster
    fillPolygon(c, {{238, 48}, {272, 40}, {272, 138}, {238, 128}}, hex(0x6ab0e0), 0.2f);
    fillPolygon(c, {{246, 60}, {266, 56}, {266, 112}, {246, 114}},
                [](float, float y) { return mix(hex(0x2a2a5a), hex(0x10122a), (y - 56) / 58); });
    addGlow(c, 256, 80, 8, 14, tone::amber, 0.35f);
    lantern(c, 256, 62, 0.26f);
    drawText(c, 248, 96, "'99", 1, tone::gold);
    strokeLine(c, 238, 48, 272, 40, 2.5f, frame);
    strokeLine(c, 272, 40, 272, 140, 2.5f, frame);
    // roof and its neon
    fillPolygon(c, {{52, 40}, {240, 40}, {280, 32}, {280, 37}, {244, 48}, {52, 48}}, hex(0x1e2028));
    drawTextCentred(c, 146, 39, "PRZYSTANEK", 1, hex(0xe8ecf4));
    fillRect(c, 66, 48, 234, 50, hex(0xb8f4ff));
    // Three glows build the light: a strong one close to the tube, a wide faint one over the
    // shelter and a flat one on the pavement. Bench and people are drawn afterwards and so stay
    // dark against it.
    addGlow(c, 150, 52, 90, 8, hex(0x40d8ff), 0.55f);
    addGlow(c, 150, 90, 110, 40, hex(0x2080c0), 0.18f);
    addGlow(c, 150, 132, 100, 7, hex(0x40c8ff), 0.2f);
    // bench, timetable, people waiting
    fillRect(c, 80, 106, 200, 111, hex(0x6a4a30));
    for (float lx : {88.0f, 192.0f}) fillRect(c, lx - 1.5f, 111, lx + 1.5f, 126, frame);
    fillRect(c, 72, 60, 96, 84, hex(0xf0f0e8));
    // Line lengths vary from 12 to 20 pixels starting at 75, so they end before the sheet's edge
    // at 96.
    for (int i = 0; i < 7; ++i) fillRect(c, 75, 63 + i * 3, 75 + 12 + 8 * hash01(i, 0, 35), 64 + i * 3, hex(0x3a3a4a));
    person(c, 140, 128, 50, hex(0x101822));
    person(c, 214, 130, 52, hex(0x14121c));
    // stop sign on its pole
    strokeLine(c, 298, 142, 298, 34, 2.4f, hex(0x4a4c54));
    fillRoundRect(c, 283, 13, 313, 41, 4, flat(hex(0x1a6a3a)));
    fillRoundRect(c, 285, 15, 311, 39, 3, flat(hex(0xf4cc22)));
    drawText(c, 293, 15, "A", 2, hex(0x1a6a3a));
    finish(c, 105);
    return c;
}

// --- photo 6: the ride, the evening sliding past the window ----------------------------------------------------
inline Canvas theRide() {
    Canvas c(photoW, photoH);
    paintAll(c, [](float x, float y) { return duskSky(x, y + 20, 100, 41); });
    skyline(c, 96, 62, hex(0x2a2646), 1.0f, 42);
    fillRect(c, 0, 96, 320, 120, hex(0x2a2a36));
    for (int i = 0; i < 9; ++i) {
        float lx = 10 + i * 38 + 10 * hash01(i, 0, 43);
        strokeLine(c, lx, 100, lx, 52, 2, hex(0x14141c));
        // The lamps are given high strengths because motionBlur spreads them along the row
        // afterwards, which thins them out.
        addGlow(c, lx, 52, 14, 8, tone::sodium, 1.4f);
        addGlow(c, lx, 52, 6, 3, hex(0xffffff), 1.4f);
    }
    for (int i = 0; i < 6; ++i) {
        // The random factor multiplies the whole offset, so the first pair stays at 30 while the
        // last may land anywhere from 250 to 360, partly outside the picture.
        float lx = 30 + i * 55 * (0.8f + 0.4f * hash01(i, 1, 43));
        addGlow(c, lx, 108, 5, 2, hex(0xff3a2a), 2.5f);
        addGlow(c, lx + 12, 108, 5, 2, hex(0xff3a2a), 2.5f);
    }
    // Blurring must happen before the interior is laid over, or the window frames would smear as
    // well. Rows 0 to 125 include all that the windows show, 20 to 112.
    motionBlur(c, 0, 125, 0, 319, 18);
    // the interior: wall, two windows, the rail and a yellow pole
    Canvas wall(photoW, photoH);
    paintAll(wall, [](float x, float y) {
        return mix(hex(0x6a5e52), hex(0x2c2622), clamp01(y / 173)) * (0.9f + 0.15f * fbm(x, y, 20, 44));
    });
    auto inWindow = [](float x, float y) {
        auto rounded = [&](float x0, float x1) {
            float r = 9, y0 = 20, y1 = 112;
            // dx and dy measure how far the point lies beyond the corner circles' centres and are
            // 0 along the straight sides. At (12, 22) both are 7, and 49 + 49 exceeds 81, so the
            // point is cut off by the corner; at (12, 60) dy is 0 and it is inside.
            float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)}), dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
            return x >= x0 && x < x1 && y >= y0 && y < y1 && dx * dx + dy * dy <= r * r;
        };
        return rounded(10, 152) || rounded(166, 310);
    };
    for (int y = 0; y < photoH; ++y)
        for (int x = 0; x < photoW; ++x) {
            int hits = 0;
            // Sixteen samples on a 4 by 4 grid in the pixel count how much of it is window. With 8
            // hits the result is half wall and half glass, which smooths the rounded edges.
            for (int s = 0; s < 16; ++s) hits += inWindow(x + (s % 4 + 0.5f) / 4, y + (s / 4 + 0.5f) / 4);
            // The outside is dimmed and a little warm light added, as seen through a pane from a
            // lit interior.
            Rgb glass = c.at(x, y) * 0.82f + hex(0x3a3028) * 0.25f;
            c.at(x, y) = mix(wall.at(x, y), glass, hits / 16.0f);
        }
    for (float x0 : {10.0f, 166.0f}) {
        fillPolygon(c, {{x0 + 40, 20}, {x0 + 58, 20}, {x0 + 20, 112}, {x0 + 2, 112}}, hex(0xffffff), 0.06f);
    }
    fillRect(c, 0, 6, 320, 10, [](float, float y) { return mix(hex(0xd8d0c0), hex(0x5a5248), (y - 6) / 4); });
    fillRect(c, 0, 112, 320, 116, hex(0x1c1814));
    for (float sx : {20.0f, 96.0f, 176.0f, 252.0f}) {
        // The seats reach down to 180, below the picture's last row, so only their upper corners
        // look rounded.
        fillRoundRect(c, sx, 128, sx + 64, 180, 10,
                      [](float, float y) { return mix(hex(0xa0402c), hex(0x401810), clamp01((y - 128) / 45)); });
        fillRect(c, sx + 8, 131, sx + 56, 133, hex(0xd07050), 0.5f);
    }
    // The pole is brightest along its middle and spans the full height. It follows the seats and
    // windows so that it stands in front of them.
    fillRect(c, 231, 0, 239, 173,
             [](float x, float) { return ramp(hex(0x8a5a08), hex(0xffd040), hex(0x8a5a08), (x - 231) / 8); });
    plate(c, 40, 117, 110, 127, hex(0xe8e4d8), "NIE PALIĆ", hex(0xa01818));
    addGlow(c, 160, -10, 160, 20, hex(0xffe8c0), 0.2f);
    // This is the only painter that passes finish two further values instead of leaving its
    // defaults.
    finish(c, 106, 0.04f, 0.35f);
    return c;
}

// --- photo 7: the tall tower block going by -------------------------------------------------------------------
inline Canvas towerBlock() {
    Canvas c(photoW, photoH);
    paintAll(c, [](float x, float y) { return duskSky(x, y, 150, 51); });
    skyline(c, 150, 40, hex(0x2a2646), 0.6f, 52);
    // the tower, narrowing a little towards its top as seen from below, with sky above its antennas
    constexpr float top = 26, foot = 150;
    // Gives the x of the tower's left (-1) or right (1) side at height y. The half width grows
    // from 52 at the top to 62 at the foot, so at y 88 the sides are at 103 and 217. Walls,
    // windows and floor lines all use it and therefore lean alike.
    auto edge = [](float y, float side) { return 160 + side * (52 + 10 * (y - top) / (foot - top)); };
    fillPolygon(
        c, {{edge(top, -1), top}, {edge(top, 1), top}, {edge(foot, 1), foot}, {edge(foot, -1), foot}},
        [&](float x, float y) {
            // u runs from 0 at the left side to 1 at the right in any row, so the shaded corner
            // follows the slant.
            float left = edge(y, -1), right = edge(y, 1), u = (x - left) / (right - left);
            Rgb col = mix(hex(0x8c8496), hex(0x5c5468), clamp01((y - top) / (foot - top))) *
                      (0.92f + 0.12f * fbm(x, y, 6, 53));
            if (u > 0.72f) col = col * 0.7f;  // the shaded corner
            return col;
        });
    // windows: rows of floors, every column a flat
    for (int floor = 0; floor < 20; ++floor) {
        // Floors are 6 apart from y 30; the twentieth starts at 144 and its windows end at 147.4,
        // just above the foot at 150. Changing the count or step has to respect that.
        float y = top + 4 + floor * 6;
        float left = edge(y, -1), right = edge(y, 1);
        for (int col = 0; col < 12; ++col) {
            float u0 = 0.04f + col * 0.08f;
            // Column 5 would start at 0.04 + 5 * 0.08 = 0.44, exactly where the staircase is drawn
            // below.
            if (col == 5) continue;
            float x0 = left + (right - left) * u0, x1 = left + (right - left) * (u0 + 0.055f);
            float h = hash01(col, floor, 54);
            // One hash value decides the kind of window: under 0.38 warm, from there to 0.44
            // bluish, otherwise dark. A second hash varies the warm tone independently.
            Rgb w = h < 0.38f   ? mix(tone::warmWindow, hex(0xe0903c), hash01(col, floor, 55))
                    : h < 0.44f ? hex(0x9ab4ff)
                                : hex(0x262c50);
            fillRect(c, x0, y, x1, y + 3.4f, w);
        }
        float sx = left + (right - left) * 0.44f;  // the staircase
        fillRect(c, sx, y - 1, sx + (right - left) * 0.05f, y + 4, hex(0xc8f0d0) * 0.8f);
        strokeLine(c, left, y + 4.6f, right, y + 4.6f, 0.8f, hex(0x4a4458), 0.7f);
    }
    fillRect(c, edge(top - 2, -1) - 2, top - 3, edge(top - 2, 1) + 2, top + 1, hex(0x3a3448));
    strokeLine(c, 140, top - 2, 140, top - 18, 1, hex(0x222230));
    strokeLine(c, 186, top - 2, 186, top - 10, 1, hex(0x222230));
    addGlow(c, 186, top - 11, 3, hex(0xff2020), 1.2f);
    // trees and lower blocks in front, then the street smeared by the motion
    fillRect(c, 0, 110, 80, 150, hex(0x3a3650));
    windowGrid(c, 4, 114, 76, 146, 8, 4, 4, 4, 56, 0.35f);
    fillRect(c, 246, 116, 320, 150, hex(0x363248));
    windowGrid(c, 250, 120, 316, 146, 7, 3, 4, 4, 57, 0.35f);
    for (int i = 0; i < 14; ++i) {
        float tx = i * 24 + 8 * hash01(i, 0, 58);
        fillEllipse(c, tx, 146 - 6 * hash01(i, 1, 58), 14, 10, hex(0x161c26));
    }
    fillRect(c, 0, 150, 320, 173, hex(0x2a2a36));
    for (int i = 0; i < 10; ++i) {
        float lx = i * 34 + 10 * hash01(i, 2, 58);
        addGlow(c, lx, 160, 5, 2, hex(0xffd8a0), 0.8f);
        strokeLine(c, lx, 170, lx + 2, 140, 3, hex(0x16161e));
    }
    // The smear is much longer than the 18 used in theRide, and it starts at row 138, so the
    // tower's foot and the trees' lower parts blur along with the street. The tower above stays
    // sharp.
    motionBlur(c, 138, 172, 0, 319, 40);
    finish(c, 107);
    return c;
}

// --- photo 8: the car showroom and its sign, the maker's name in lights ---------------------------------------------------------------------
inline Canvas showroom() {
    Canvas c(photoW, photoH);
    const float hy = 108;
    paintAll(c, [&](float x, float y) {
        if (y < hy) return duskSky(x, y, hy, 61);
        return tone::asphalt * (0.9f + 0.25f * fbm(x, y * 3, 6, 62));
    });
    skyline(c, hy, 28, hex(0x24223e), 0.5f, 63);
    for (float u = -420; u <= 420; u += 60) {  // parking bays, drawn in perspective from y 134 down
        // All bay lines meet at (160, 107), just above the horizon row. For u = 60 the line goes
        // from x = 187 at y 134 to 226 at y 173.
        auto at = [&](float y) { return 160 + u * (y - hy + 1) / 60; };
        strokeLine(c, at(134), 134, at(173), 173, 1.3f, hex(0xb8b8c4), 0.8f);
    }
    strokeLine(c, 0, 134, 320, 134, 1, hex(0xb8b8c4), 0.7f);
    // the hall: fascia with the sign, the bright glass front
    fillRect(c, 18, 40, 302, 66, [](float, float y) { return mix(hex(0x2a4a9a), hex(0x1a2c64), (y - 40) / 26); });
    fillRect(c, 18, 64, 302, 66, hex(0xd8dce8));
    fillRect(c, 20, 66, 300, 124, [](float x, float y) {
        Rgb col = mix(hex(0xf4f8ff), hex(0xb8c4d8), clamp01((y - 66) / 40));
        if (y > 106) col = mix(hex(0xe0e4ec), hex(0x9aa4b8), (y - 106) / 18);
        return col * (0.9f + 0.1f * std::cos((x - 160) / 60));
    });
    for (int i = 0; i < 3; ++i) {
        Rgb paint = i == 0 ? hex(0xb81c1c) : i == 1 ? hex(0x6a707c) : hex(0x1c4aa8);
        // The cars are 70 long at a step of 92, starting at 34, so the last ends at 288, inside
        // the glass front that ends at 300.
        car(c, 34 + i * 92, 118, 70, paint, true);
        fillEllipse(c, 69 + i * 92, 119, 36, 2, hex(0x6a7080), 0.4f);
    }
    // The bars are drawn over the cars, which places the cars behind the glass.
    for (float mx = 20; mx <= 300; mx += 28) strokeLine(c, mx, 66, mx, 124, 1.3f, hex(0x5a6070));
    fillRect(c, 18, 124, 302, 127, hex(0x4a4e5a));
    Mask word = textMask("DAEWOO", 3, true);
    // The halo goes under the sharp letters, so it is added first. Its position is moved back by 8
    // both ways to match the 8 given to blurred, which keeps it concentric with the word.
    addMask(c, blurred(word, 3, 8), 160 - word.w / 2 - 8, 38 - 8, hex(0x80b0ff), 0.5f);
    stampMask(c, word, 160 - word.w / 2, 38, flat(hex(0xffffff)));
    drawText(c, 32, 45, "SALON", 1, hex(0xc8d8ff));
    drawText(c, 32, 55, "SAMOCHODÓW", 1, hex(0xc8d8ff));
    drawText(c, 244, 51, "SERWIS", 1, hex(0xc8d8ff));
    addGlow(c, 160, 126, 150, 14, hex(0xd0e0ff), 0.3f);
    // flags and a car on the lot
    for (int i = 0; i < 3; ++i) {
        float fx = 8 + i * 10;
        strokeLine(c, fx, 140, fx, 24, 1.2f, hex(0x2a2a32));
        fillPolygon(c, {{fx, 26}, {fx + 8, 28}, {fx + 8, 44}, {fx, 42}}, i == 1 ? hex(0xffffff) : hex(0x2a5ac8));
    }
    car(c, 180, 160, 96, hex(0x2a2a34), false);
    streetLamp(c, 312, 150, 100, -12, 1.3f);
    finish(c, 108);
    return c;
}

// --- photo 9: the narrow side street between two corner houses, and the 30 sign at its mouth -----------------
inline Canvas sideStreet() {
    Canvas c(photoW, photoH);
    const float vx = 158, vy = 92;
    const Box lane{vx, vy, 34, 34, 1e5f, 40, 14};  // a lane 68 wide, its walls three storeys high and more
    const float front = 1.0f;                       // the corner houses' fronts stand at depth 1
    auto roofLine = [](float z) { return 96 + 34 * hash01(static_cast<int>(z * 160 / 70), 0, 71); };
    paintAll(c, [&](float x, float y) {
        // At depth 1 the ground lies 40 below the view point, at y 132. Rows from there down are
        // nearer than the corner houses and belong to the main street.
        const float groundAtFront = vy + lane.down / front;
        if (y >= groundAtFront) {  // the pavement of the main street we stand on, and its kerb
            // Below y 132 this depth is at most 1 and falls to about 0.49 at the bottom edge, so
            // the slabs grow towards us.
            float z = lane.down / (y - vy), u = (x - vx) * z;
            int tu = static_cast<int>(std::floor(u / 12)), tz = static_cast<int>(std::floor(z * 160 / 12));
            Rgb col = (((tu + tz) & 1) ? hex(0x585464) : hex(0x504c5c)) * (0.9f + 0.16f * hash01(tu, tz, 79));
            if (y > 164) col = tone::asphalt * (0.85f + 0.25f * fbm(x, y * 3, 5, 80));
            if (y > 162 && y <= 164) col = hex(0x8a8690);
            return col;
        }
        // The opening between the corner houses runs from x 124 to 192. Inside it rays hit the
        // lane's walls deeper than 1, which keeps the fog term below from going negative.
        const bool inLane = std::abs(x - vx) < lane.left / front;
        if (!inLane) {  // the corner houses' fronts, flat to us
            const float height = lane.down - (y - vy) * front;
            const bool left = x < vx;
            const float roof = left ? 124 : 110;
            if (height > roof) return duskSky(x, y, vy, 72);
            if (height > roof - 4) return hex(0x3a3448);  // the cornice
            Rgb col = (left ? hex(0x6a5a54) : hex(0x545670)) * (0.85f + 0.2f * fbm(x, y, 6, left ? 74 : 81));
            // Distance from the lane's corner, counted outwards on both sides, so one window rule
            // serves both houses.
            const float edge = left ? vx - lane.left / front - x : x - (vx + lane.right / front);
            float fu = std::fmod(edge / 30, 1.0f), fv = std::fmod(height / 26, 1.0f);
            const int wj = static_cast<int>(height / 26);
            // A row is allowed only if its upper edge, 21 above the storey's base, clears the
            // cornice. Storey 3 gives 99 and passes under both roofs, while storey 4 would give
            // 125 and be cut off.
            if (height > 32 && wj * 26 + 21 < roof - 6 && edge > 6 && fu > 0.3f && fu < 0.7f && fv > 0.25f &&
                fv < 0.8f) {
                int wi = static_cast<int>(edge / 30);
                col = hash01(wi, wj, left ? 82 : 83) < 0.45f ? tone::warmWindow * 0.9f : hex(0x22264a);
            }
            if (height < 30) col = col * 0.6f;  // the plinth, and a lit shop window on the right
            // The shop window is set after the plinth has been darkened, so it keeps its full
            // brightness.
            if (!left && height > 4 && height < 24 && edge > 40 && edge < 100)
                col = mix(hex(0xffd89a), hex(0xc07030), height / 24);
            if (edge < 3) col = col * 0.7f;     // the corner
            return col;
        }
        Hit h = castBox(lane, x, y);
        float fog = clamp01((h.z - 1) / 9);
        Rgb col;
        if (h.face == Face::Left || h.face == Face::Right) {
            const float height = lane.down - h.v;
            // roofLine hashes the house number, so the roof is level over 70 units of depth and
            // then jumps to another height between 96 and 130. The house colour below uses the
            // same division and changes at the same place.
            if (height > roofLine(h.z)) return duskSky(x, y, vy, 72);
            int house = static_cast<int>(h.z * 160 / 70);
            col = mix(hex(0x6a5a54), hex(0x545670), hash01(house, h.face == Face::Left ? 1 : 2, 73)) *
                  (0.85f + 0.2f * fbm(h.z * 160, h.v, 6, 74));
            float fu = std::fmod(h.z * 160 / 16, 1.0f), fv = std::fmod(height / 24 + 10, 1.0f);
            if (height > 30 && fu > 0.3f && fu < 0.7f && fv > 0.2f && fv < 0.75f) {
                int wi = static_cast<int>(h.z * 160 / 16), wj = static_cast<int>(height / 24);
                col = hash01(wi, wj, h.face == Face::Left ? 75 : 76) < 0.4f ? tone::warmWindow * 0.9f : hex(0x22264a);
            }
            if (height < 26) col = col * 0.55f;
        } else if (h.face == Face::Floor) {  // cobbles, a narrow pavement along each wall
            bool pavement = std::abs(h.u) > 26;
            int tu = static_cast<int>(std::floor(h.u / 5)), tz = static_cast<int>(std::floor(h.z * 160 / 5));
            // The brightness variation belongs to the cobbles' branch alone; the pavement keeps
            // one flat colour.
            col = pavement ? hex(0x5a5664) : hex(0x3c3a46) * (0.8f + 0.35f * hash01(tu, tz, 77));
            if (std::abs(std::abs(h.u) - 26) < 1) col = hex(0x7a7680);
        } else if (h.face == Face::Back) {  // the house closing the lane's far end
            col = hex(0x4a4458);
            if (h.v > -70 && std::fmod(h.u + 200, 16.0f) < 7 && std::fmod(h.v + 200, 14.0f) < 7)
                col = tone::warmWindow * 0.8f;
            if (h.v < -80) return duskSky(x, y, vy, 72);
        } else {
            return duskSky(x, y, vy, 72);
        }
        return mix(col, hex(0x3a3458), fog * 0.6f);
    });
    // lamps on brackets along the left wall
    for (int i = 0; i < 4; ++i) {
        float z = 1.6f + i * 2.2f;
        // The brackets are on the left wall, 46 above eye level and so 86 above the ground. The
        // second glow lies on the ground under each lamp, at vy + 40 / z, and all offsets shrink
        // with the same depth.
        float x = vx - lane.left / z, y = vy - 46 / z;
        strokeLine(c, x, y, x + 8 / z, y, 1.2f / z + 0.5f, hex(0x1a1a22));
        addGlow(c, x + 8 / z, y + 2 / z, 6 / z + 2, tone::sodium, 0.9f);
        addGlow(c, x + 8 / z, vy + 40 / z, 24 / z, 8 / z, tone::sodium, 0.35f);
    }
    person(c, vx + 6, vy + 40 / 2.6f, 64 / 2.6f, hex(0x14121c));
    // the street's name on the left corner, the 30 sign at the lane's mouth on the right
    fillRect(c, 76, 103, 120, 114, hex(0xf0f0f0));
    fillRect(c, 77, 104, 119, 113, hex(0x1c3a8a));
    drawTextCentred(c, 98, 104, "LAMPOWA", 1, hex(0xffffff));
    strokeLine(c, 206, 168, 206, 72, 2.6f, hex(0x7a7c86));
    fillEllipse(c, 206, 54, 19, 19, hex(0x2a2a30));
    // Discs of radius 19, 18 and 13 on one centre leave a thin dark rim and a red ring 5 wide, so
    // they must be filled from the largest to the smallest.
    fillEllipse(c, 206, 54, 18, 18, hex(0xd81c1c));
    fillEllipse(c, 206, 54, 13, 13, hex(0xf6f6f2));
    drawTextCentred(c, 207, 45, "30", 2, hex(0x141418));
    person(c, 60, 160, 60, hex(0x100e16));
    finish(c, 109);
    return c;
}

// Photo by the number it is shown under.
inline Canvas paintPhoto(int shown) {
    // Each call paints the picture anew and hands it over; nothing is kept between calls. Photo 9
    // has no case of its own: it and any number outside 1 to 8, such as 0, end in sideStreet, so
    // the function always returns a picture.
    switch (shown) {
        case 1:
            return stationHall();
        case 2:
            return mainExit();
        case 3:
            return stationExit();
        case 4:
            return billboard();
        case 5:
            return busStop();
        case 6:
            return theRide();
        case 7:
            return towerBlock();
        case 8:
            return showroom();
        default:
            return sideStreet();
    }
}

}  // namespace gfx
