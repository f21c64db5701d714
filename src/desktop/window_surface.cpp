#include "desktop/window_surface.h"

#include <SDL.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "desktop/x11_window.h"

namespace {

// The source pixel under the centre of screen pixel i, as a renderer's nearest sampling picks it.
int nearest(int i, int source, int shown) {
    // With 640 source pixels shown on 1280, i = 0 and 1 give 0, i = 2 gives 5 * 640 / 2560 = 1,
    // and the last, 1279, gives 639. The result stays below source while i is below shown, and the
    // 64-bit product cannot overflow.
    return static_cast<int>((2LL * i + 1) * source / (2LL * shown));
}

bool hasGraphicsCard() {
    struct stat st;
    if (stat("/dev/nvidia0", &st) == 0) return true;
    DIR* dri = opendir("/dev/dri");
    if (dri == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(dri))
        if (std::strncmp(entry->d_name, "card", 4) == 0 || std::strncmp(entry->d_name, "renderD", 7) == 0) found = true;
    closedir(dri);
    return found;
}

// Black around the picture: the four bands its place leaves, not the whole surface, which the picture covers
// for the most part (at the first picture, every byte filled is a page of the window's memory touched).
void fillAround(SDL_Surface* surface, const PictureRect& fit) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bands[] = {
        {0, 0, surface->w, fit.y},
        {0, fit.y + fit.h, surface->w, surface->h - fit.y - fit.h},
        {0, fit.y, fit.x, fit.h},
        {fit.x + fit.w, fit.y, surface->w - fit.x - fit.w, fit.h},
    };
    for (const SDL_Rect& band : bands)
        if (band.w > 0 && band.h > 0) SDL_FillRect(surface, &band, black);
}

}  // namespace

bool gpuOpenGlOffered(const char* videoDriver) {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // Unset, empty and "0" all count as not forced; any other value, such as "1", rules the card
    // out.
    if (forced != nullptr && *forced != '\0' && std::strcmp(forced, "0") != 0) return false;
    if (!hasGraphicsCard()) return false;
    // The X server is asked last and only under the x11 driver, because asking opens a connection
    // to it.
    return videoDriver == nullptr || std::strcmp(videoDriver, "x11") != 0 || x11OffersDirectRendering();
}

bool isCpuOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    // Fetched through SDL, so this code needs no OpenGL library at link time; the answer is for
    // the context current on this thread.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned GlRenderer = 0x1F01;
    const char* name = getString != nullptr ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
    if (name == nullptr) return false;
    return SDL_strstr(name, "llvmpipe") != nullptr || SDL_strstr(name, "softpipe") != nullptr ||
           SDL_strstr(name, "swrast") != nullptr;
}

bool SurfacePicture::start(SDL_Window* window) {
    // On X11, the window's own pixels (shared memory), not a texture standing in for them. Other drivers (Wayland)
    // have no framebuffer of their own: there SDL's software renderer makes one, and the hint would forbid it.
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
    format_ = surface->format->format;
    if (!conversion_.build(format_)) return false;
    window_ = window;
    shown_.forget();
    return true;
}

bool SurfacePicture::take(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    width_ = width;
    height_ = height;
    return shown_.replace(pixels, width, height, record);
}

void SurfacePicture::draw(bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || shown_.pixels() == nullptr || surface->format->format != format_) return;
    PictureRect fit = fitPicture(surface->w, surface->h, width_, height_);
    if (fit.w <= 0 || fit.h <= 0) return;
    if (whole) fillAround(surface, fit);
    if (static_cast<int>(sourceX_.size()) != fit.w) {
        sourceX_.resize(fit.w);
        for (int x = 0; x < fit.w; ++x) sourceX_[x] = nearest(x, width_, fit.w);
    }
    row_.resize(width_);
    SDL_LockSurface(surface);
    auto* base = static_cast<Uint8*>(surface->pixels);
    int lastSourceY = -1;
    Uint32* lastRow = nullptr;
    for (int y = 0; y < fit.h; ++y) {
        auto* out = reinterpret_cast<Uint32*>(base + static_cast<size_t>(fit.y + y) * surface->pitch) + fit.x;
        int sourceY = nearest(y, height_, fit.h);
        if (sourceY == lastSourceY) {
            std::memcpy(out, lastRow, static_cast<size_t>(fit.w) * 4);  // a whole scale repeats each row
        } else {
            conversion_.convertRow(shown_.pixels() + static_cast<size_t>(sourceY) * width_, row_.data(), width_);
            for (int x = 0; x < fit.w; ++x) out[x] = row_[sourceX_[x]];
        }
        lastSourceY = sourceY;
        lastRow = out;
    }
    SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_Rect changed{fit.x, fit.y, fit.w, fit.h};
        SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    }
}
