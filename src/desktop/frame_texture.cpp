/*
 * Chooses a texture format, prepares the conversion tables for it and copies changed frames in.
 * The remembered frame must match what the texture holds, so it is forgotten whenever the texture
 * is replaced or a copy fails.
 */
#include "desktop/frame_texture.h"

#include <SDL.h>


namespace {

bool isFrameFormat(Uint32 format) {
    if (format == SDL_PIXELFORMAT_RGB565) return true;
    if (SDL_ISPIXELFORMAT_FOURCC(format) || SDL_BYTESPERPIXEL(format) != 4) return false;
    int bits = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (!SDL_PixelFormatEnumToMasks(format, &bits, &r, &g, &b, &a)) return false;
    // Shifting the mask down to bit 0 must leave exactly 0xFF: 0x00FF0000 passes, a ten-bit
    // 0x3FF00000 leaves 0x3FF and fails. Zero is ruled out first because __builtin_ctz is
    // undefined for it.
    auto eightBits = [](Uint32 mask) { return mask != 0 && (mask >> __builtin_ctz(mask)) == 0xFF; };
    return bits >= 24 && eightBits(r) && eightBits(g) && eightBits(b);
}

// The pixels are converted as a single row; the pitches are in bytes, 2 per source pixel and 4 per
// result.
bool convertWithSdl(const Rgb565* from, Uint32* to, int count, Uint32 format) {
    return SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_RGB565, from, count * 2, format, to, count * 4) == 0;
}

}  // namespace

bool Rgb565To32::build(Uint32 format) {
    std::array<Rgb565, 2048> values;
    // The index fills the red and green bits with blue at zero, so pixel 0xFFFF later combines
    // redGreen[2047] with blue[31]. Where the format has alpha, both entries are opaque and the OR
    // keeps it so.
    for (int i = 0; i < 2048; ++i) values[i] = static_cast<Rgb565>(i << 5);
    if (!convertWithSdl(values.data(), redGreen.data(), 2048, format)) return false;
    for (int i = 0; i < 32; ++i) values[i] = static_cast<Rgb565>(i);
    return convertWithSdl(values.data(), blue.data(), 32, format);
}

Uint32 pickFrameFormat(const SDL_RendererInfo& info) {
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        if (isFrameFormat(info.texture_formats[i])) return info.texture_formats[i];
    return SDL_PIXELFORMAT_RGB565;
}

bool FrameTexture::create(SDL_Renderer* renderer, int width, int height) {
    destroy();
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    format_ = pickFrameFormat(info);
    if (format_ != SDL_PIXELFORMAT_RGB565 && !conversion_.build(format_)) format_ = SDL_PIXELFORMAT_RGB565;
    texture_ = SDL_CreateTexture(renderer, format_, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr) return false;
    // Formats with alpha would be blended; the frame is opaque, so it is copied as it is.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    width_ = width;
    height_ = height;
    inTexture_.forget();
    return true;
}

void FrameTexture::destroy() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    inTexture_.forget();
}

bool FrameTexture::update(const Rgb565* pixels, const DrawingRecord* record) {
    // False covers an unchanged frame, a missing texture and a failed copy alike.
    if (texture_ == nullptr || !inTexture_.replace(pixels, width_, height_, record)) return false;
    if (copyIn(pixels)) return true;
    // The comparison has already recorded this frame as present; without forgetting it, an
    // identical next frame would be skipped and never reach the texture.
    inTexture_.forget();
    return false;
}

bool FrameTexture::copyIn(const Rgb565* pixels) {
    if (format_ == SDL_PIXELFORMAT_RGB565) return SDL_UpdateTexture(texture_, nullptr, pixels, width_ * 2) == 0;
    void* target = nullptr;
    int pitch = 0;
    // SDL gives locked pixels for writing only, without promising the old content, so every row is
    // written even when few changed.
    if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return false;
    // Target rows are stepped by the pitch in bytes, since it may be larger than width_ * 4.
    for (int y = 0; y < height_; ++y)
        conversion_.convertRow(pixels + static_cast<size_t>(y) * width_,
                               reinterpret_cast<Uint32*>(static_cast<Uint8*>(target) + static_cast<size_t>(y) * pitch),
                               width_);
    SDL_UnlockTexture(texture_);
    return true;
}
