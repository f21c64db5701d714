// The streaming texture the frames go up in. It is made in a format the renderer takes natively, so SDL converts
// nothing behind the scenes: the RGB565 frame is converted once, while it is copied into the texture, through two
// small tables taken from SDL's own conversion, so every pixel comes out exactly as SDL itself would show it.
// A frame equal to the one already in the texture is not copied at all.
#pragma once

#include <array>
#include <cstdint>

#include "display/console.h"
#include "display/last_frame.h"

struct SDL_Renderer;
struct SDL_RendererInfo;
struct SDL_Texture;

// RGB565 to a 32-bit format: out = redGreen[p >> 5] | blue[p & 31]. Every channel of SDL's conversion depends
// only on its own bits, so the two tables give back exactly what SDL_ConvertPixels gives.
struct Rgb565To32 {
    std::array<std::uint32_t, 2048> redGreen{};
    std::array<std::uint32_t, 32> blue{};

    bool build(std::uint32_t format);  // false when SDL cannot convert to the format
    void convertRow(const Rgb565* from, std::uint32_t* to, int count) const {
        for (int i = 0; i < count; ++i) to[i] = redGreen[from[i] >> 5] | blue[from[i] & 31];
    }
};

// The texture format for the frames: the first of the renderer's native formats that is RGB565 or a 32-bit one
// with 8-bit channels; RGB565 when it has none of them (SDL then converts, as it must).
std::uint32_t pickFrameFormat(const SDL_RendererInfo& info);

class FrameTexture {
public:
    FrameTexture() = default;
    FrameTexture(const FrameTexture&) = delete;
    FrameTexture& operator=(const FrameTexture&) = delete;
    ~FrameTexture() { destroy(); }

    bool create(SDL_Renderer* renderer, int width, int height);
    void destroy();
    // Copies the frame into the texture unless it equals the one already there; true when the texture changed.
    bool update(const Rgb565* pixels, const DrawingRecord* record = nullptr);
    // The texture lost its content (the renderer was reset): the next update copies whatever it gets.
    void forget() { inTexture_.forget(); }

    SDL_Texture* texture() const { return texture_; }
    std::uint32_t format() const { return format_; }

private:
    bool copyIn(const Rgb565* pixels);

    SDL_Texture* texture_ = nullptr;
    std::uint32_t format_ = 0;
    int width_ = 0;
    int height_ = 0;
    Rgb565To32 conversion_;
    LastFrame inTexture_;
};
