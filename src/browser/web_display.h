// The console in a web page: the 640x480 picture on the page's canvas, frames paced by the page's animation
// frames at the 60 Hz retrace rate of the original video mode. The retrace wait and the pause yield to the
// browser (the build unwinds the stack there), so the show's loops keep their shape.
#pragma once

#include <cstdint>
#include <vector>

#include "display/console.h"
#include "display/last_frame.h"
#include "input/key_events.h"

class WebDisplay : public DisplayBackend {
public:
    // The page's keys go to keys while the display lives.
    explicit WebDisplay(KeyEvents& keys);
    ~WebDisplay() override;
    WebDisplay(const WebDisplay&) = delete;
    WebDisplay& operator=(const WebDisplay&) = delete;

    bool open(int width, int height) override;
    void setTitle(const char* title) override;
    void waitForRetrace() override;
    void delay(int milliseconds) override;
    void present(const Rgb565* pixels, int width, int height) override;
    void presentDrawn(const Rgb565* pixels, int width, int height, const DrawingRecord& record) override;
    void close() override;

private:
    void show(const Rgb565* pixels, int width, int height, const DrawingRecord* record);

    KeyEvents& keys_;
    ShownRecord onCanvas_;  // the canvas's frame itself is rgba_
    std::vector<std::uint32_t> rgba_;  // the frame as the canvas reads it, in place
};

// Shows a picture on the canvas before the show starts (the start screen); not counted as a show frame.
void showStill(const Rgb565* pixels, int width, int height);
