// The console on a real screen: an SDL window filling the display (or, after Alt+Enter or F11, an ordinary
// window), the 640x480 picture at the largest whole scale that fits, sharp pixels, black around it; frames paced
// at the 60 Hz retrace rate of the original video mode. LANTERN_DISPLAY picks the display (SDL's number, from 0).
#pragma once

#include <chrono>

#include "display/console.h"
#include "desktop/frame_texture.h"
#include "desktop/window_surface.h"
#include "input/key_events.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SdlDisplay : public DisplayBackend {
public:
    // The keys go to the show that runs on this display.
    explicit SdlDisplay(KeyEvents& keys) : keys_(keys) {}
    ~SdlDisplay() override { close(); }
    bool open(int width, int height) override;
    void setTitle(const char* title) override;
    void waitForRetrace() override;
    void delay(int milliseconds) override;
    void present(const Rgb565* pixels, int width, int height) override;
    void presentDrawn(const Rgb565* pixels, int width, int height, const DrawingRecord& record) override;
    void close() override;

private:
    void show(const Rgb565* pixels, int width, int height, const DrawingRecord* record);
    void pumpEvents(std::chrono::steady_clock::time_point now);
    void toggleFullScreen();
    void draw();
    int chosenDisplay();
    enum class Drawing { OpenGl, WindowSurface, Software };
    bool createWindow(Drawing drawing);
    void destroyWindow();

    KeyEvents& keys_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    FrameTexture frame_;
    SurfacePicture surface_;  // instead of the renderer, where OpenGL is drawn by the CPU
    bool videoStarted_ = false;
    bool vsync_ = false;
    bool fullScreen_ = true;
    bool shown_ = false;    // the texture holds a picture
    bool repaint_ = false;  // the window changed since the last draw
    // LANTERN_TRACE_FRAMES, for tests and measurements: on standard error a "frame N" line per frame presented by
    // the show and a "shown N" line each time the window is actually drawn.
    bool traceFrames_ = false;
    int frames_ = 0;
    int draws_ = 0;
    int width_ = 0;
    int height_ = 0;
    int displayIndex_ = 0;
    std::chrono::steady_clock::time_point nextRetrace_{};
    std::chrono::steady_clock::time_point nextPump_{};  // SDL's events read at the latest then
    bool settled_ = false;  // nothing of the X connection unread since the last look, not even by Xlib
};

// First thing in main: SIGTERM, SIGINT and SIGHUP (a closing terminal) end the run the way closing the window
// does, at any moment of it (the starter holds them blocked until here).
void startPlatform();
// Ends SDL altogether at exit.
void quitPlatform();

// True when SDL's current video driver shows nothing to a person (the off-screen and dummy drivers)
// and the user did not ask for it by name.
bool isHeadlessVideoDriver(const char* driver, const char* requested);
