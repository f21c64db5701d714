// The display kit: one Console (the screen) and off-screen Surfaces of 16-bit pixels.
// The platform sits behind DisplayBackend, so the invitation's code never sees SDL.
#pragma once

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "display/pixel_format.h"

// A rectangle of pixels, columns [left, right) of rows [top, bottom); empty when either span is. Wide, so that a
// drawing's bounds cannot overflow before they are clipped to its surface.
struct Area {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    Area joined(const Area& other) const;
    Area clippedTo(std::int64_t width, std::int64_t height) const;
    bool meets(const Area& other) const;
    bool operator==(const Area&) const = default;
};

// The few rectangles that hold a frame's drawings: a drawing that meets one is joined with it, one apart from all
// takes a room of its own while there is one, else is joined with the last.
class Touched {
public:
    static constexpr std::size_t Rooms = 8;
    void clear() { count_ = 0; }
    void add(const Area& area);
    const Area* begin() const { return areas_.data(); }
    const Area* end() const { return areas_.data() + count_; }
    Area bounds() const;

private:
    std::array<Area, Rooms> areas_{};
    std::size_t count_ = 0;
};

// What a surface's pixels were made from since it was last filled whole: that fill and every drawing after it,
// each with everything it depends on. Two known, equal records stand for equal pixels, so a frame drawn exactly as
// the one before is known to be the same without comparing its pixels. Any other change makes it unknown.
class DrawingRecord {
public:
    bool known() const { return known_; }
    // base: the version of the surface the pixels were filled from.
    void restart(std::uint64_t base);
    void lose();
    void add(std::initializer_list<std::int64_t> values);
    // Where the drawings since the fill may have changed the pixels; outside it they are the fill's.
    const Touched& touched() const { return touched_; }
    void touch(const Area& area) { touched_.add(area); }
    // Both known and filled from the same, unchanged picture: they can differ only where either touched.
    bool sameFillAs(const DrawingRecord& other) const { return known_ && other.known_ && base_ == other.base_; }
    void addText(const char* text);
    bool sameAs(const DrawingRecord& other) const { return known_ && other.known_ && bytes_ == other.bytes_; }
    std::size_t size() const { return bytes_.size(); }
    // Whether this record, whose first `checked` bytes are known to begin `other`, still begins it.
    bool begins(const DrawingRecord& other, std::size_t checked) const;

private:
    void append(const void* data, std::size_t size);

    std::vector<std::uint8_t> bytes_;
    bool known_ = false;
    std::uint64_t base_ = 0;
    Touched touched_;
};

// The 16-bit virtual mode that the invitation asks for; the kit picks the real mode.
enum ConsoleMode { VIRTUAL16 = 16 };

// What a platform must give the kit: a screen that shows 16-bit frames and a retrace to wait for.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual bool open(int width, int height) = 0;
    virtual void setTitle(const char* title) = 0;
    // Returns at the start of the next frame period. Platform events are pumped here and the keys delivered
    // (deliverKeyEvents), so the next frame reads every key that came before it.
    virtual void waitForRetrace() = 0;
    // The show's pause; events are still pumped and keys delivered every frame period, and once more at the end.
    virtual void delay(int milliseconds) = 0;
    // Shows an RGB565 picture with rows packed (pitch = width * 2).
    virtual void present(const Rgb565* pixels, int width, int height) = 0;
    // The same, with what the picture was drawn from, for a platform that can use it to tell an unchanged frame.
    virtual void presentDrawn(const Rgb565* pixels, int width, int height, const DrawingRecord&) {
        present(pixels, width, height);
    }
    virtual void close() = 0;
};

class Surface;

// A failure on the way: the system's message for it ("Could not open file."), or none. Returned up to the step
// that reports it with reportKitError, which closes the console.
struct [[nodiscard]] Failure {
    const char* message = nullptr;
    explicit operator bool() const { return message != nullptr; }
};

class Console {
public:
    explicit Console(DisplayBackend& backend) : backend_(backend) {}
    ~Console() { close(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void open(int width, int height, ConsoleMode mode);
    bool isValid() const { return open_; }
    void setTitle(const char* title);
    void waitForRetrace();
    void delay(int milliseconds) { backend_.delay(milliseconds); }  // a platform service, open or not
    void close();  // closing a closed console does nothing

    int width() const { return width_; }
    int height() const { return height_; }
    DisplayBackend& backend() { return backend_; }

    // Off: every drawing is done at once and no frame is known by what it was drawn from, so each is compared by
    // its pixels. The pictures must come out the same either way.
    void followDrawings(bool follow) { followsDrawings_ = follow; }

private:
    friend class Surface;

    DisplayBackend& backend_;
    bool open_ = false;
    int width_ = 0;
    int height_ = 0;
    bool followsDrawings_ = true;
    // The versions of this console's surfaces' pixels, numbered from 1; a backend sees one console's frames.
    std::uint64_t lastVersion_ = 0;
    // The surface whose drawings wait while its frame is drawn exactly as the one its pixels hold; one at a time.
    Surface* deferring_ = nullptr;
};

class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();

    // Works only on an open console; rows top-down, pitch = width * 2, every pixel 0.
    void create(Console& console, int width, int height, PixelFormat format);
    bool isValid() const { return !pixels_.empty(); }

    // Address of pixel (0,0), or null when the surface holds no pixels. Two surfaces may be locked at once.
    // The record cannot follow what is written through it: until unlock, whatever is drawn onto or from this
    // surface is unknown.
    void* lock();
    void unlock();
    const void* lockToRead() const {
        drawDeferredOf(this);
        return pixels_.empty() || lockFails_ ? nullptr : pixels_.data();
    }
    // A drawing, the one way besides lock to the pixels: `what` (a mark above 0 for the kind of drawing, then the
    // same number of values for every drawing of that kind) and the text, if any, say for the record what it draws
    // and from what, and `bounds` every pixel it may change (clipped here); drawing(pixels, text) draws it, given
    // pixel (0,0) (null when the surface cannot be locked) and the text (a copy, if it was deferred). While a frame
    // is drawn exactly as the one the pixels already hold (the same fill, then the same drawings), the drawing is
    // deferred instead of done, as the pixels already show it.
    // Whatever could tell the difference (a drawing that differs, a read of the pixels, a change of any other
    // surface, a present that is not the same frame) first has the fill and the deferred drawings done, in order, so
    // every result is exactly the drawn one.
    template <class Draw>
    void draw(std::initializer_list<std::int64_t> what, const char* text, const Area& bounds, const Draw& drawing) {
        if (mayDefer(what, text, bounds)) {
            try {
                defer(text).drawing.set(drawing);
                return;
            } catch (const std::bad_alloc&) {
                drawDeferred();  // no memory to defer it: drawn at once, after the frame so far
            }
        }
        drawing(drawable(), text);
    }
    // A number no other state of any surface's pixels has had; it changes with every change of the pixels.
    // While the surface is locked, a new number at every call.
    std::uint64_t version() const;
    const DrawingRecord& record() const { return record_; }
    int pitch() const { return width_ * 2; }
    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }

    // The whole surface placed at (x, y) of the destination, clipped to it.
    void copyTo(Surface& destination, int x, int y) const;
    // ARGB1555 to RGB565 in place: each channel c becomes max(c - 1, 0), green doubled, bit 15 dropped.
    void convertTo(PixelFormat format);
    // Shows this surface (the 640x480 back buffer) on the console it was created on.
    void present();
    void destroy();  // also allowed after Console::close

    const Rgb565* pixels() const {
        drawDeferredOf(this);
        return pixels_.data();
    }
    // Fault injection: every lock fails while set, as a lost display surface would.
    void setLockFailure(bool fails) {
        changed();
        lockFails_ = fails;
    }
    // A drawing that could not be done, reported on the console the surface was created on.
    void reportFailure(const char* message) const;
    // Room for a drawer's memo of work that depends only on what it is keyed by (the font keeps its text masks
    // here), so that it lives and dies with the surface; one kind of memo a surface.
    template <class Memo>
    Memo& memo() const {
        if (!memo_.has_value()) memo_.emplace<Memo>();
        return std::any_cast<Memo&>(memo_);
    }

private:
    // A drawing's function object (references and numbers only) copied into room of its own, so that deferring
    // one needs no memory once the list has grown to a frame's drawings.
    class Drawing {
    public:
        template <class Draw>
        void set(const Draw& drawing) {
            static_assert(sizeof(Draw) <= sizeof(room_) && alignof(Draw) <= alignof(std::max_align_t) &&
                              std::is_trivially_copyable_v<Draw> && std::is_trivially_destructible_v<Draw>,
                          "a deferred drawing holds references and numbers only");
            new (room_) Draw(drawing);
            call_ = [](const void* room, Rgb565* pixels, const char* text) {
                (*std::launder(static_cast<const Draw*>(room)))(pixels, text);
            };
        }
        void operator()(Rgb565* pixels, const char* text) const { call_(room_, pixels, text); }

    private:
        alignas(std::max_align_t) unsigned char room_[64];
        void (*call_)(const void*, Rgb565*, const char*) = nullptr;
    };
    struct Deferred {
        Drawing drawing;
        std::string text;
    };

    void changed();  // by a way the record does not follow
    bool followed() const { return locks_ == 0 && !lockFails_ && console_ != nullptr && console_->followsDrawings_; }
    bool isDeferring() const { return console_ != nullptr && console_->deferring_ == this; }
    void stopDeferring() { console_->deferring_ = nullptr; }
    std::uint64_t freshVersion() const { return console_ != nullptr ? ++console_->lastVersion_ : 0; }
    Rgb565* drawable() { return pixels_.empty() || lockFails_ ? nullptr : pixels_.data(); }
    bool mayDefer(std::initializer_list<std::int64_t> what, const char* text, const Area& bounds);
    Deferred& defer(const char* text);  // the next deferred drawing's place, its text copied; its drawing set after
    void fillFrom(const Surface& source);
    void copyRows(Surface& destination, int x, int y) const;
    void copyArea(Surface& destination, const Area& area) const;  // in place, both of one size
    void drawDeferred();  // the fill and the deferred drawings done, if this surface is deferring
    static void drawDeferredOf(const Surface* surface);
    void drawOthersDeferred() const;

    std::vector<Rgb565> pixels_;
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::RGB565;
    Console* console_ = nullptr;
    bool lockFails_ = false;
    int locks_ = 0;
    std::uint64_t version_ = 0;
    DrawingRecord record_;
    // While deferring: what the pixels really hold, the surface the fill comes from, and the drawings deferred.
    DrawingRecord pixelsRecord_;
    const Surface* fillSource_ = nullptr;
    std::vector<Deferred> deferred_;  // the first deferredCount_ are this frame's; the rest keep room for the next
    std::size_t deferredCount_ = 0;
    mutable std::any memo_;
};

// The system's one failure report: closes the console, then prints "ptc error: %s\n" to standard output.
void reportKitError(Console& console, const char* message);
