#include "desktop/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <time.h>

#include "display/picture_fit.h"
#include "desktop/environment.h"
#include "desktop/window_surface.h"
#include "desktop/x11_window.h"
#include "input/key_events.h"
#include "desktop/sdl_keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto FramePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);
// With vsync on, sleep only this close to the retrace so that the present catches the real one.
constexpr auto VsyncMargin = std::chrono::milliseconds(4);
// The longest that SDL's events go unread while nothing comes from the X server.
constexpr auto PumpPeriod = std::chrono::milliseconds(250);

// Sleeps to a point of the steady clock (CLOCK_MONOTONIC) in one call, with no reading of the clock before it.
void sleepUntil(Clock::time_point when) {
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec at{static_cast<time_t>(since / 1'000'000'000), static_cast<long>(since % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

void explainNoDisplay(const char* why) {
    std::fprintf(stderr,
                 "lantern: no graphical display found (%s); set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to the "
                 "display to open, or SDL_VIDEODRIVER to a video driver\n",
                 why);
}

// The window events after which the picture must be drawn again at once, changed or not: the window's
// content may be gone, or its size or place changed.
bool showsPictureAgain(Uint8 windowEvent) {
    switch (windowEvent) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        return true;
    default:
        return false;
    }
}

// Whether the environment offers what a video driver connects to. Left to itself SDL tries every driver in
// turn, and its Wayland probe, without a compositor, prints a line of its own. A socket named by WAYLAND_DISPLAY
// is found in XDG_RUNTIME_DIR unless the name is a path; without that folder the library only complains.
bool offered(const char* driver) {
    if (std::strcmp(driver, "x11") == 0) return isSet("DISPLAY");
    if (std::strcmp(driver, "wayland") == 0) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const char* socket = std::getenv("WAYLAND_DISPLAY");
        if (runtime == nullptr || *runtime == '\0')
            return socket != nullptr && socket[0] == '/';
        return isSet("WAYLAND_DISPLAY") || exists(std::string(runtime) + "/wayland-0");
    }
    return exists("/dev/dri/card0");  // kmsdrm
}

// Why no driver was offered, for the one line that says so.
const char* whyNoneOffered() {
    if (isSet("WAYLAND_DISPLAY") && !isSet("XDG_RUNTIME_DIR"))
        return "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR, the folder its socket is in, is not";
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

// SDL's video started on a driver the environment offers, or on the one SDL_VIDEODRIVER names.
bool startVideo() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_SetError("%s", whyNoneOffered());
    for (const char* driver : {"x11", "wayland", "kmsdrm"}) {
        if (!offered(driver)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    }
    return false;
}

// SDL keeps the screensaver off through the desktop's session bus. Where there is none (no address, no bus in the
// runtime folder), libdbus would start dbus-launch to find or start one for the X display, a fork and a wait
// before the window; an address that names no bus lets SDL do without it at once.
void noSessionBusLaunch() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && exists(std::string(runtime) + "/bus")) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lantern-no-session-bus", 0);
}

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
    sigset_t closing;
    sigemptyset(&closing);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        sigaction(signal, nullptr, &old);
        // A show started under nohup goes on when its terminal closes.
        if (signal == SIGHUP && old.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
        sigaddset(&closing, signal);
    }
    // The starter blocked them until now; one that came meanwhile arrives here.
    sigprocmask(SIG_UNBLOCK, &closing, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a reader of the credits gone is a write error, as the starter has it
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    noSessionBusLaunch();
}

void quitPlatform() {
    if (!x11ConnectionLost()) SDL_Quit();
}

bool SdlDisplay::open(int width, int height) {
    if (!startVideo()) {
        explainNoDisplay(SDL_GetError());
        return false;
    }
    videoStarted_ = true;
    if (isHeadlessVideoDriver(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"))) {
        explainNoDisplay("no X11 or Wayland display could be opened");
        close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    width_ = width;
    height_ = height;
    displayIndex_ = chosenDisplay();
    // OpenGL is tried only where it can be drawn by a graphics card; elsewhere it would be drawn by the CPU, slower
    // than the window's own surface, after a quarter of a second loading its rasterizer and its threads.
    bool drawn = (gpuOpenGlOffered(SDL_GetCurrentVideoDriver()) && createWindow(Drawing::OpenGl)) ||
                 createWindow(Drawing::WindowSurface) || createWindow(Drawing::Software);
    if (!drawn) {
        std::fprintf(stderr, "lantern: could not open a window: %s\n", SDL_GetError());
        close();
        return false;
    }
    traceFrames_ = std::getenv("LANTERN_TRACE_FRAMES") != nullptr;
    nextRetrace_ = {};  // far behind: the first frame goes up once drawn, and the schedule starts from it
    return true;
}

// LANTERN_DISPLAY picks the display by SDL's number for it (0 is the first); anything else falls back to 0.
int SdlDisplay::chosenDisplay() {
    const char* wanted = std::getenv("LANTERN_DISPLAY");
    if (wanted == nullptr || *wanted == '\0') return 0;
    int count = SDL_GetNumVideoDisplays();
    char* end = nullptr;
    long index = std::strtol(wanted, &end, 10);
    if (*end == '\0' && index >= 0 && index < count) return static_cast<int>(index);
    std::fprintf(stderr, "lantern: LANTERN_DISPLAY=%s: no such display (there %s %d, numbered from 0); using 0\n",
                 wanted, count == 1 ? "is" : "are", count);
    return 0;
}

// The window is made hidden at the display's size and place, its renderer attached, and only then shown:
// if SDL has to recreate the window for the renderer, that happens before any key can reach it.
bool SdlDisplay::createWindow(Drawing drawing) {
    const bool accelerated = drawing == Drawing::OpenGl;
    SDL_Rect bounds{0, 0, width_, height_};
    SDL_GetDisplayBounds(displayIndex_, &bounds);
    SDL_DisplayMode mode;
    // 59.94 Hz is reported as 59 or 60: close enough to let the retrace pace the frames.
    bool sixtyHertz = SDL_GetDesktopDisplayMode(displayIndex_, &mode) == 0 && mode.refresh_rate >= 59 &&
                      mode.refresh_rate <= 61;

    // On X11 the window asks for full screen itself before it is mapped (x11_window.h); there, an OpenGL window
    // from the start spares SDL recreating it for the renderer.
    bool x11 = SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if (!x11) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (x11 && accelerated) flags |= SDL_WINDOW_OPENGL;
    Uint32 rendererFlags = accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
    if (accelerated && sixtyHertz) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    window_ = SDL_CreateWindow("", bounds.x, bounds.y, bounds.w, bounds.h, flags);
    if (window_ == nullptr) return false;
    if (drawing != Drawing::WindowSurface) renderer_ = SDL_CreateRenderer(window_, -1, rendererFlags);
    if (renderer_ != nullptr && accelerated && isCpuOpenGl(renderer_)) {
        SDL_DestroyRenderer(renderer_);  // drawn by the CPU after all: the window's surface instead
        renderer_ = nullptr;
        drawing = Drawing::WindowSurface;
    }
    if (renderer_ != nullptr) frame_.create(renderer_, width_, height_);
    if (drawing == Drawing::WindowSurface && surface_.start(window_)) repaint_ = true;
    if (frame_.texture() == nullptr && !surface_.ready()) {
        destroyWindow();
        return false;
    }
    SDL_RendererInfo info{};
    vsync_ = renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 &&
             (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    if (x11 && !askX11FullScreenBeforeMap(window_)) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullScreen_ = true;
    SDL_ShowCursor(SDL_DISABLE);
    if (renderer_ != nullptr) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }
    watchX11WindowLoss(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
}

// Full screen, or an ordinary window holding the picture at the largest whole scale the desktop has room for.
// Window, renderer and texture stay, so the show goes on through the switch.
void SdlDisplay::toggleFullScreen() {
    settled_ = false;
    fullScreen_ = !fullScreen_;
    int now = SDL_GetWindowDisplayIndex(window_);  // the window may have been moved to another display
    if (now >= 0) displayIndex_ = now;
    SDL_Rect display{0, 0, width_, height_}, room{0, 0, width_, height_};
    SDL_GetDisplayBounds(displayIndex_, &display);
    SDL_GetDisplayUsableBounds(displayIndex_, &room);
    int scale = largestScale(room.w, room.h, width_, height_);
    SDL_Rect windowed{0, 0, width_ * scale, height_ * scale};
    windowed.x = room.x + (room.w - windowed.w) / 2;
    windowed.y = room.y + (room.h - windowed.h) / 2;
    SDL_SetWindowBordered(window_, fullScreen_ ? SDL_FALSE : SDL_TRUE);
    // It stays resizable once it has been a window: a fixed size would keep it from filling the screen again.
    if (!fullScreen_) SDL_SetWindowResizable(window_, SDL_TRUE);
    // SDL's own switch waits up to 100 ms for the window manager each time; on X11 the show need not wait.
    if (!switchX11FullScreen(window_, fullScreen_, windowed, display)) {
        if (!fullScreen_) {
            SDL_SetWindowSize(window_, windowed.w, windowed.h);  // noted now, applied on leaving full screen
            SDL_SetWindowPosition(window_, windowed.x, windowed.y);
        }
        SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    repaint_ = true;
}

void SdlDisplay::setTitle(const char* title) {
    settled_ = false;
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title);
}

// Frames advance at 60 a second whatever the monitor's rate: the wait sleeps to a fixed schedule, so a fade
// takes the same time everywhere. On a 60 Hz display vsync makes the present itself land on the retrace.
void SdlDisplay::waitForRetrace() {
    auto now = Clock::now();
    if (now > nextRetrace_ + FramePeriod) nextRetrace_ = now;  // fell behind: start a fresh schedule
    auto wake = vsync_ ? nextRetrace_ - VsyncMargin : nextRetrace_;
    sleepUntil(wake);
    nextRetrace_ += FramePeriod;
    pumpEvents(std::max(now, wake));  // after the sleep, so the next frame reads the freshest keys
}

// Keys keep coming through the pause, a delivery every frame period and one at its end, so a key pressed in it
// is down in the first frame after it.
void SdlDisplay::delay(int milliseconds) {
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        auto now = Clock::now();
        pumpEvents(now);
        if (now >= end) return;
        if (repaint_ && shown_) draw();  // a switch or a resize during the pause shows the last picture again
        std::this_thread::sleep_until(std::min(end, now + FramePeriod));
    }
}

void SdlDisplay::pumpEvents(Clock::time_point now) {
    // SDL's pass over its event sources costs more than a look at the X connection: when nothing came and SDL
    // holds nothing, it is left out, but never for long (from there SDL also keeps the screensaver off). Once
    // Xlib is known to hold nothing unread, and nothing has talked to the server since, the socket tells.
    if (now < nextPump_ && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) &&
        (settled_ ? x11SocketEmpty() : x11NothingCame())) {
        settled_ = true;
        keys_.deliver();
        return;
    }
    settled_ = false;
    nextPump_ = now + PumpPeriod;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& key = event.key.keysym;
            WindowKey use = keys_.windowKey(static_cast<HidUsage>(key.scancode), event.type == SDL_KEYDOWN,
                                            event.key.repeat != 0, (key.mod & KMOD_ALT) != 0);
            if (use == WindowKey::Switch) toggleFullScreen();
            if (use == WindowKey::Show) queueSdlKeyEvent(keys_, event.key);
            break;
        }
        case SDL_WINDOWEVENT:
            if (showsPictureAgain(event.window.event)) repaint_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            repaint_ = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The textures are gone: a new one, and the next frame goes up into it whatever it shows.
            if (renderer_ != nullptr) frame_.create(renderer_, width_, height_);
            repaint_ = true;
            break;
        case SDL_QUIT:
            requestClose();
            break;
        default:
            break;
        }
    }
    keys_.deliver();
}

void SdlDisplay::present(const Rgb565* pixels, int width, int height) { show(pixels, width, height, nullptr); }

void SdlDisplay::presentDrawn(const Rgb565* pixels, int width, int height, const DrawingRecord& record) {
    show(pixels, width, height, &record);
}

void SdlDisplay::show(const Rgb565* pixels, int width, int height, const DrawingRecord* record) {
    if ((frame_.texture() == nullptr && !surface_.ready()) || width != width_ || height != height_) return;
    // A frame equal to the one on the screen is neither uploaded nor drawn again; the window shows it already.
    // Where the present would have waited for the retrace, the wait takes its place, so the pace stays.
    bool changed = surface_.ready() ? surface_.take(pixels, width, height, record) : frame_.update(pixels, record);
    shown_ = true;
    if (changed || repaint_)
        draw();
    else if (vsync_)
        std::this_thread::sleep_until(nextRetrace_ - FramePeriod);
    if (traceFrames_) std::fprintf(stderr, "frame %d\n", ++frames_);
}

// The picture at its place for the window's present size, black around it.
void SdlDisplay::draw() {
    settled_ = false;  // the present waits for the X server, and Xlib may read events meanwhile
    if (traceFrames_) std::fprintf(stderr, "shown %d\n", ++draws_);
    if (surface_.ready()) {
        surface_.draw(repaint_);  // around the picture only when the window changed
        repaint_ = false;
        return;
    }
    int outWidth = 0, outHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
    PictureRect fit = fitPicture(outWidth, outHeight, width_, height_);
    SDL_Rect target{fit.x, fit.y, fit.w, fit.h};
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, frame_.texture(), nullptr, &target);
    SDL_RenderPresent(renderer_);
    repaint_ = false;
}

void SdlDisplay::destroyWindow() {
    frame_.destroy();
    surface_.stop();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) destroyWindowOnX11(window_);
    renderer_ = nullptr;
    window_ = nullptr;
}

void SdlDisplay::close() {
    destroyWindow();
    shown_ = false;
    if (videoStarted_ && !x11ConnectionLost()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}
