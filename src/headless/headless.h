// A console without a window: it keeps the last presented frame and counts presents.
// Tests and the frame capture tool run the real show on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "display/console.h"
#include "input/key_events.h"

class HeadlessDisplay : public DisplayBackend {
public:
    // Delivers the key events queued for a show between its frames; without, the show sees no keys.
    explicit HeadlessDisplay(KeyEvents* keys = nullptr) : keys_(keys) {}

    bool open(int width, int height) override;
    void setTitle(const char* title) override { title_ = title; }
    void waitForRetrace() override;
    void delay(int milliseconds) override;
    void present(const Rgb565* pixels, int width, int height) override;
    void close() override {
        if (open_ && onClose) onClose();
        open_ = false;
    }

    // Called after every present with its number (1 for the first).
    std::function<void(int)> onPresent;
    // Called for the show's pause with its length; without it the pause takes no time.
    std::function<void(int)> onDelay;
    // Called when the show closes the console, while its music still plays.
    std::function<void()> onClose;
    // Makes open fail, as a machine without a usable display would.
    bool refuseOpen = false;

    bool isOpen() const { return open_; }
    int presents() const { return presents_; }
    const std::string& title() const { return title_; }
    const std::vector<Rgb565>& frame() const { return frame_; }

private:
    KeyEvents* keys_;
    bool open_ = false;
    int presents_ = 0;
    std::string title_;
    std::vector<Rgb565> frame_;
};
