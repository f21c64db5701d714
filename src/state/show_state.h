// The state that the main loop and the three windows share, alive from loading to exit.
#pragma once

#include "display/console.h"
#include "formats/invite_text.h"
#include "formats/pictures.h"

// screenMode: the window that is fully open.
constexpr int ModeNone = 255;
constexpr int ModeText = 2;
constexpr int ModeNotice = 4;
constexpr int ModePhoto = 8;

enum WindowPhase { PhaseIdle = 0, PhaseChange = 1, PhaseClosing = 2 };

// busy is 16 while a fade or change runs: the loop takes no page or photo change then.
constexpr int Busy = 16;

struct WindowState {
    int phase = PhaseIdle;
    int opening = 0;
    int alpha = 0;
    int busy = 0;
};

extern int screenMode;
extern WindowState textWindow;
extern WindowState noticeWindow;
extern WindowState photoWindow;

extern int pageNumber;
constexpr int pageCount = TextPageCount;
extern int photoNumber;
constexpr int photoCount = PhotoCount;
extern char pageLine[16];
extern char photoLine[16];
extern int shownAlpha;
extern int incomingAlpha;

// What a viewer looks at: the window opening, else the one fully open (ModeNone: the main page alone), and its
// page or photo of how many; open while that window is fully open.
struct WindowInView {
    int mode = ModeNone;
    bool open = false;
    int number = 0;
    int count = 0;
};
WindowInView windowInView();

// The values the main loop starts from: nothing open, the text window fading in by itself.
void resetShowState();
void formatPageLine();
void formatPhotoLine();

// The twenty surfaces, in creation order; destroyed in the reverse order.
enum SurfaceId {
    BackBuffer, LogoImage, LoadingImage, ProgressBlockImage, MainPageImage, PanelImage, SmallLogoImage,
    ArrowRImage, ArrowLImage, PhotoImage1, PhotoImage9 = PhotoImage1 + photoCount - 1, ShownPhoto, IncomingPhoto, SurfaceCount
};

extern Surface surfaces[SurfaceCount];
extern int surfacesCreated;  // how many of them creation has reached

inline Surface& surface(SurfaceId id) { return surfaces[id]; }
void destroySurfaces();

// The image shown as photo n: photos 4 and 5 show each other's files.
Surface& photoImageFor(int photo);
