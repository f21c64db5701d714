// One run of the show: everything it holds from start-up to exit, in one object that the entry point owns and
// every step takes. A second run (the browser's "watch again", a test) is a new Show.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "display/console.h"
#include "input/key_events.h"
#include "input/keyboard.h"
#include "resources/datapath.h"
#include "formats/invite_text.h"
#include "resources/loaders.h"
#include "formats/pictures.h"
#include "sound/soundkit.h"

// What screenMode holds: the window that is fully open, if any.
constexpr int NoWindowOpen = 255;
constexpr int TextWindowOpen = 2;
constexpr int NoticeWindowOpen = 4;
constexpr int PhotoWindowOpen = 8;

enum WindowPhase { PhaseIdle = 0, PhaseChange = 1, PhaseClosing = 2 };

// What busy holds while a window's fade or change runs (else 0): the loop takes no page or photo change then.
constexpr int FadeOrChangeRunning = 16;

struct WindowState {
    int phase = PhaseIdle;
    bool opening = false;  // while the window fades in
    int alpha = 0;
    int busy = 0;
    bool operator==(const WindowState&) const = default;
};

constexpr int pageCount = TextPageCount;
constexpr int photoCount = PhotoCount;
constexpr int PageSize = TextPageBytes;

// The twenty surfaces, in creation order; destroyed in the reverse order.
enum SurfaceId {
    BackBuffer, LogoImage, LoadingImage, ProgressBlockImage, MainPageImage, PanelImage, SmallLogoImage,
    ArrowRImage, ArrowLImage, PhotoImage1, PhotoImage9 = PhotoImage1 + photoCount - 1, ShownPhoto, IncomingPhoto, SurfaceCount
};

// The picture file a surface is filled from, from logoImage to photoImage 9 (the table's order).
constexpr const PictureFile& pictureOf(SurfaceId id) { return Pictures[id - LogoImage]; }
static_assert(std::size(Pictures) == PhotoImage9 - LogoImage + 1);

// A caption as the photo window holds it: its bytes copied, and where it stands.
struct CaptionBuffer {
    char text[80];
    int x;
    int y;
};

// What a viewer looks at: the window opening, else the one fully open (NoWindowOpen: the main page alone), and
// its page or photo of how many; open while that window is fully open.
struct WindowInView {
    int mode = NoWindowOpen;
    bool open = false;
    int number = 0;
    int count = 0;
};

struct Show {
    explicit Show(DataFolder data = DataFolder()) : data(std::move(data)) {}
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    DataFolder data;

    // The key-down table the loop reads, and the platform's key events on their way to it.
    Keyboard keyboard;
    KeyEvents keyEvents{keyboard};

    Surface surfaces[SurfaceCount];
    int surfacesCreated = 0;  // how many of them creation has reached

    // The windows and the loop: the one fully open, each window's fade, the pages and photos.
    int screenMode = NoWindowOpen;
    WindowState textWindow{PhaseIdle, true, 0, 0};  // fades in by itself when the loop starts
    WindowState noticeWindow;
    WindowState photoWindow;
    int pageNumber = 1;
    int photoNumber = 1;
    char pageLine[16] = {};
    char photoLine[16] = {};
    int shownAlpha = 0;  // the photo window's cross-fade
    int incomingAlpha = 0;
    // The loading picture's and then the panel's fade level; the panel fade raises it by 8 up to 256.
    int fadeLevel = 0;

    // The text window: the decoded invitation text (InviteTextSize bytes, zero after its end; null until
    // loading allocated it), and a page with at least one zero byte behind it that is never written, so
    // drawing stops there.
    std::unique_ptr<std::uint8_t[]> InviteText;
    char stagedPage[PageSize + 1] = {};
    char shownPage[PageSize + 1] = {};

    // The photo window: its captions, the caption shown and the one coming in, the arrows' blinking.
    PhotoCaptions captions;
    CaptionBuffer shownCaption = {};
    CaptionBuffer incomingCaption = {};
    int prevArrowAlpha = 255;
    int nextArrowAlpha = 255;
    int prevArrowTicks = 0;
    int nextArrowTicks = 0;

    // The music's two handles: set during loading, used again only at shutdown.
    MusicModule* musicModule = nullptr;
    MusicPlayback musicPlayback = 0;

    // What the show prints at its end: DATA's credits as loading found them, else its own.
    std::vector<std::string> creditLines;

    Surface& surface(SurfaceId id) { return surfaces[id]; }
    // The image shown as photo n: photos 4 and 5 show each other's files.
    Surface& photoImageFor(int photo);
    void destroySurfaces();
    WindowInView windowInView() const;
};
