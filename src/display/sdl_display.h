// The console on a real screen: an SDL window filling the desktop, the 640x480 picture scaled with its
// aspect kept and sharp pixels, frames paced at the 60 Hz retrace rate of the original video mode.
#pragma once

#include <chrono>

#include "display/console.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SdlDisplay : public DisplayBackend {
public:
    ~SdlDisplay() override { close(); }
    bool open(int width, int height) override;
    void setTitle(const char* title) override;
    void waitForRetrace() override;
    void delay(int milliseconds) override;
    void present(const Rgb565* pixels, int width, int height) override;
    void close() override;

private:
    void pumpEvents();
    bool createWindow(int width, int height, bool accelerated);
    void destroyWindow();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool videoStarted_ = false;
    bool vsync_ = false;
    std::chrono::steady_clock::time_point nextRetrace_{};
};

// First thing in main: SIGTERM and SIGINT end the run the way closing the window does, at any moment of it.
void startPlatform();
// Ends SDL altogether at exit.
void quitPlatform();

// True when SDL's current video driver shows nothing to a person (the off-screen and dummy drivers)
// and the user did not ask for it by name.
bool isHeadlessVideoDriver(const char* driver, const char* requested);
