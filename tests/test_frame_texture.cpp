/*
 * Checks the path from an RGB565 frame to the screen, with SDL's own pixel conversion as the
 * reference. One helper makes the input and another the expected output, so the conversion tables,
 * the software-rendered texture and the window surface are all held to the same answer. The frame
 * tests also depend on call order: whether a call reports a change is decided by the frame and
 * record kept from the calls before it.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "desktop/frame_texture.h"
#include "desktop/window_surface.h"

namespace {

// Treats the whole vector as a picture one row high, so the pitches are simply the pixel count
// times 2 bytes in and 4 bytes out. A failed conversion is reported with EXPECT, since ASSERT
// cannot be used in a function that returns a value.
std::vector<Uint32> sdlConversion(const std::vector<Rgb565>& from, Uint32 format) {
    std::vector<Uint32> to(from.size());
    int n = static_cast<int>(from.size());
    EXPECT_EQ(SDL_ConvertPixels(n, 1, SDL_PIXELFORMAT_RGB565, from.data(), n * 2, format, to.data(), n * 4), 0);
    return to;
}

// Each value sits at the index equal to itself, so the position of a mismatch names the pixel that
// caused it. The counter is an int because a 16-bit one would wrap to 0 before reaching 65536 and
// loop forever.
std::vector<Rgb565> everyRgb565() {
    std::vector<Rgb565> all(65536);
    for (int i = 0; i < 65536; ++i) all[i] = static_cast<Rgb565>(i);
    return all;
}

}  // namespace

// The tables must give what SDL's own conversion gives, for every pixel value and every format a renderer offers.
TEST(FrameTexture, ConversionEqualsSdlForEveryPixel) {
    const Uint32 formats[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGBA8888,
                              SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_RGB888,   SDL_PIXELFORMAT_BGR888,
                              SDL_PIXELFORMAT_RGBX8888, SDL_PIXELFORMAT_BGRX8888};
    std::vector<Rgb565> all = everyRgb565();
    for (Uint32 format : formats) {
        Rgb565To32 conversion;
        // ASSERT, because without built tables the conversion below would have nothing to work
        // from.
        ASSERT_TRUE(conversion.build(format)) << SDL_GetPixelFormatName(format);
        std::vector<Uint32> ours(all.size());
        conversion.convertRow(all.data(), ours.data(), static_cast<int>(all.size()));
        // Compares whole 32-bit values, so the alpha or unused byte has to match SDL's too.
        EXPECT_EQ(ours, sdlConversion(all, format)) << SDL_GetPixelFormatName(format);
    }
}

TEST(FrameTexture, PicksTheFirstNativeFormatItCanFill) {
    struct Case {
        std::vector<Uint32> native;
        Uint32 picked;
    };
    // The order of the native list decides: RGB565 wins when it stands before ARGB8888. Formats
    // that cannot be filled are passed over, so the second list yields its fourth entry. A list
    // with no usable format, or an empty one, falls back to RGB565.
    const Case cases[] = {
        {{SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888}, SDL_PIXELFORMAT_ARGB8888},
        {{SDL_PIXELFORMAT_YV12, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_ARGB2101010, SDL_PIXELFORMAT_ABGR8888},
         SDL_PIXELFORMAT_ABGR8888},
        {{SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888}, SDL_PIXELFORMAT_RGB565},
        {{SDL_PIXELFORMAT_RGB888}, SDL_PIXELFORMAT_RGB888},
        {{SDL_PIXELFORMAT_YV12, SDL_PIXELFORMAT_NV12}, SDL_PIXELFORMAT_RGB565},
        {{}, SDL_PIXELFORMAT_RGB565},
    };
    for (const Case& c : cases) {
        SDL_RendererInfo info{};
        info.num_texture_formats = static_cast<Uint32>(c.native.size());
        for (size_t i = 0; i < c.native.size(); ++i) info.texture_formats[i] = c.native[i];
        EXPECT_EQ(pickFrameFormat(info), c.picked) << SDL_GetPixelFormatName(c.picked);
    }
}

// On SDL's software renderer (no display needed): an unchanged frame is not copied again, a single changed
// pixel is, and what reaches the screen is SDL's own conversion of the frame.
TEST(FrameTexture, CopiesOnlyChangedFramesAndShowsThemExactly) {
    const int w = 64, h = 48;
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(screen, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(screen);
    ASSERT_NE(renderer, nullptr);
    {
        // The inner block ends the texture's life before the renderer it was created on is
        // destroyed.
        FrameTexture frame;
        ASSERT_TRUE(frame.create(renderer, w, h));
        std::vector<Rgb565> pixels(w * h);
        // The product wraps at 32 bits and its upper half becomes the pixel, so neighbours differ
        // widely: i = 1 gives 0x9E37, i = 2 gives 0x3C6E.
        for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<Rgb565>(i * 2654435761u >> 16);

        EXPECT_TRUE(frame.update(pixels.data()));
        EXPECT_FALSE(frame.update(pixels.data()));
        // Flips the lowest bit of red, green and blue in the very last pixel, the smallest change
        // at the place a comparison reaches last.
        pixels[w * h - 1] ^= 0x0821;
        EXPECT_TRUE(frame.update(pixels.data()));
        EXPECT_FALSE(frame.update(pixels.data()));
        frame.forget();
        EXPECT_TRUE(frame.update(pixels.data()));

        SDL_RenderCopy(renderer, frame.texture(), nullptr, nullptr);
        SDL_RenderPresent(renderer);
        std::vector<Uint32> expected = sdlConversion(pixels, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + y * screen->pitch);
            // Alpha is forced to 255 on both sides, so only the colours are compared.
            for (int x = 0; x < w; ++x) ASSERT_EQ(row[x] | 0xFF000000u, expected[y * w + x] | 0xFF000000u) << x << "," << y;
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(screen);
}

// A frame whose known record equals the kept frame's is the same without a look at its pixels; without a
// record, or with another, the pixels decide.
TEST(LastFrame, EqualRecordsSpareTheComparison) {
    std::vector<Rgb565> a(16, 1), b(16, 2);
    DrawingRecord drawn, other, unknown;
    drawn.restart(7);
    other.restart(8);
    LastFrame last;
    EXPECT_TRUE(last.replace(a.data(), 4, 4, &drawn));
    EXPECT_FALSE(last.replace(b.data(), 4, 4, &drawn)) << "drawn alike: taken as the same";
    // Also shows that the call before did not keep b: had it done so, the pixels would now be
    // equal.
    EXPECT_TRUE(last.replace(b.data(), 4, 4, &other));
    EXPECT_FALSE(last.replace(b.data(), 4, 4, &unknown));
    EXPECT_TRUE(last.replace(a.data(), 4, 4, &unknown));
    EXPECT_FALSE(last.replace(a.data(), 4, 4, nullptr));
    // Record "other" was last kept with b. Had it outlived the unknown record that came with a,
    // this call would wrongly count as unchanged.
    EXPECT_TRUE(last.replace(b.data(), 4, 4, &other)) << "an unknown record is not kept";
    last.forget();
    EXPECT_TRUE(last.replace(b.data(), 4, 4, &other));
}

// Where OpenGL is drawn by the CPU the picture goes straight into the window's surface: each source pixel lands
// where a nearest-pixel renderer puts it, converted exactly as SDL converts, black around it.
TEST(SurfacePicture, PlacesEveryPixelLikeTheRenderer) {
    // The dummy driver gives windows and surfaces without a display; the hint must be set before
    // the video subsystem starts.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const int w = 640, h = 480;
    std::vector<Rgb565> pixels(w * h);
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<Rgb565>(i * 2654435761u >> 16);
    struct Case {
        int windowWidth, windowHeight;
        PictureRect fit;
    };
    // The expected rectangles are centred. 1920x1080 takes the picture at twice its size, leaving
    // (1920 - 1280) / 2 = 320 columns and (1080 - 960) / 2 = 60 rows on each side; 800x600 takes
    // it unscaled, and 320x240 at half size.
    const Case cases[] = {{1920, 1080, {320, 60, 1280, 960}}, {800, 600, {80, 60, 640, 480}}, {320, 240, {0, 0, 320, 240}}};
    for (const Case& c : cases) {
        SDL_Window* window = SDL_CreateWindow("", 0, 0, c.windowWidth, c.windowHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        SurfacePicture picture;
        ASSERT_TRUE(picture.start(window));
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        // White beforehand, so a border that draw leaves unpainted is counted as wrong.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
        EXPECT_TRUE(picture.take(pixels.data(), w, h));
        EXPECT_FALSE(picture.take(pixels.data(), w, h));
        picture.draw(true);
        std::vector<Uint32> expected(pixels.size());
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB565, pixels.data(), w * 2, surface->format->format,
                          expected.data(), w * 4);
        Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
        // Mismatches are counted and reported once, since a misplaced picture could otherwise
        // print a message for each of two million pixels.
        int wrong = 0;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                bool inside = x >= c.fit.x && x < c.fit.x + c.fit.w && y >= c.fit.y && y < c.fit.y + c.fit.h;
                // Maps the centre of a window pixel back to a source pixel, rounding down. At
                // double size, columns 320 and 321 give 0 and column 322 gives 5 * 640 / 2560 = 1;
                // at half size, columns 0 and 1 give 1 and 3. Outside the rectangle the results
                // may be out of range, but they are not used as an index there.
                int sx = (2 * (x - c.fit.x) + 1) * w / (2 * c.fit.w), sy = (2 * (y - c.fit.y) + 1) * h / (2 * c.fit.h);
                wrong += row[x] != (inside ? expected[sy * w + sx] : black);
            }
        }
        EXPECT_EQ(wrong, 0) << c.windowWidth << "x" << c.windowHeight;
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
