// Drawing without OpenGL where OpenGL is itself drawn by the CPU (Mesa's software rasterizers): there, putting
// the picture, scaled by whole pixels, straight into the window's own surface costs a fraction of a textured
// quad. The picture is the same, pixel for pixel; only the way it reaches the window differs.
#pragma once

#include <vector>

#include "desktop/frame_texture.h"
#include "display/picture_fit.h"

struct SDL_Window;

// True when the renderer is OpenGL rasterized by the CPU.
bool isCpuOpenGl(SDL_Renderer* renderer);

// Whether OpenGL under this video driver can be drawn by a graphics card: a card's device is there (a DRM node
// or NVIDIA's own), software rendering is not forced, and an X server offers direct rendering (DRI2 or DRI3).
// Told before any OpenGL library is loaded.
bool gpuOpenGlOffered(const char* videoDriver);

class SurfacePicture {
public:
    // Ready when the window's surface has 32-bit pixels that SDL can convert RGB565 to.
    bool start(SDL_Window* window);
    bool ready() const { return window_ != nullptr; }
    void stop() { window_ = nullptr; }
    // Keeps the frame; true when it differs from the one shown.
    bool take(const Rgb565* pixels, int width, int height, const DrawingRecord* record = nullptr);
    // Shows the kept frame at its place; `whole` paints everything around it black too.
    void draw(bool whole);
    void forget() { shown_.forget(); }

private:
    SDL_Window* window_ = nullptr;
    std::uint32_t format_ = 0;
    Rgb565To32 conversion_;
    LastFrame shown_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> row_;  // one source row converted
    std::vector<int> sourceX_;        // for each column of the picture on the screen, its source column
};
