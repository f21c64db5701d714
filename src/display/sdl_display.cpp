#include "display/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "input/key_events.h"
#include "input/sdl_keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto FramePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);
// With vsync on, sleep only this close to the retrace so that the present catches the real one.
constexpr auto VsyncMargin = std::chrono::milliseconds(4);

}  // namespace

bool isHeadlessVideoDriver(const char* driver, const char* requested) {
    if (driver == nullptr) return true;
    bool headless = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    if (!headless) return false;
    return requested == nullptr || SDL_strcasecmp(requested, driver) != 0;
}

void startPlatform() {
    struct sigaction action {};
    action.sa_handler = [](int) { requestClose(); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

void quitPlatform() {
    SDL_Quit();
}

bool SdlDisplay::open(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    videoStarted_ = true;
    if (isHeadlessVideoDriver(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"))) {
        close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!createWindow(width, height, true) && !createWindow(width, height, false)) {
        close();
        return false;
    }
    nextRetrace_ = Clock::now() + FramePeriod;
    return true;
}

// The window is made hidden at the desktop's size and place, its renderer attached, and only then shown:
// if SDL has to recreate the window for the renderer, that happens before any key can reach it.
bool SdlDisplay::createWindow(int width, int height, bool accelerated) {
    SDL_Rect bounds{0, 0, width, height};
    SDL_GetDisplayBounds(0, &bounds);
    SDL_DisplayMode mode;
    // 59.94 Hz is reported as 59 or 60: close enough to let the retrace pace the frames.
    bool sixtyHertz = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 59 && mode.refresh_rate <= 61;

    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
    Uint32 rendererFlags = accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
    if (accelerated && sixtyHertz) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    window_ = SDL_CreateWindow("", bounds.x, bounds.y, bounds.w, bounds.h, flags);
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, rendererFlags);
    if (renderer_ != nullptr) {
        SDL_RenderSetLogicalSize(renderer_, width, height);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (texture_ == nullptr) {
        destroyWindow();
        return false;
    }
    SDL_RendererInfo info{};
    vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
}

void SdlDisplay::setTitle(const char* title) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title);
}

// Frames advance at 60 a second whatever the monitor's rate: the wait sleeps to a fixed schedule, so a fade
// takes the same time everywhere. On a 60 Hz display vsync makes the present itself land on the retrace.
void SdlDisplay::waitForRetrace() {
    auto now = Clock::now();
    if (now > nextRetrace_ + FramePeriod) nextRetrace_ = now;  // fell behind: start a fresh schedule
    std::this_thread::sleep_until(vsync_ ? nextRetrace_ - VsyncMargin : nextRetrace_);
    nextRetrace_ += FramePeriod;
    pumpEvents();  // after the sleep, so the next frame reads the freshest keys
}

// Keys keep coming through the pause, a delivery every frame period and one at its end, so a key pressed in it
// is down in the first frame after it.
void SdlDisplay::delay(int milliseconds) {
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        pumpEvents();
        auto now = Clock::now();
        if (now >= end) return;
        std::this_thread::sleep_until(std::min(end, now + FramePeriod));
    }
}

void SdlDisplay::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            queueSdlKeyEvent(event.key);
            break;
        case SDL_QUIT:
            requestClose();
            break;
        default:
            break;
        }
    }
    deliverKeyEvents();
}

void SdlDisplay::present(const Rgb565* pixels, int width, int) {
    if (texture_ == nullptr) return;
    SDL_UpdateTexture(texture_, nullptr, pixels, width * 2);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlDisplay::destroyWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void SdlDisplay::close() {
    destroyWindow();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}
