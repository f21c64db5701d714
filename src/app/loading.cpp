#include "app/loading.h"

#include "app/music.h"
#include "state/show_state.h"
#include "render/pixels.h"
#include "resources/loaders.h"
#include "windows/photo_window.h"
#include "windows/text_window.h"

MusicModule* musicModule = nullptr;
MusicPlayback musicPlayback = 0;

namespace {

struct ImageFile {
    SurfaceId id;
    int width;
    int height;
    const char* fileName;
};

constexpr ImageFile Images[] = {
    {LogoImage, 640, 480, "DATA\\GFX\\LTN.PAK"},
    {LoadingImage, 113, 36, "DATA\\GFX\\LP.PAK"},
    {ProgressBlockImage, 13, 19, "DATA\\GFX\\LB.PAK"},
    {MainPageImage, 640, 480, "DATA\\GFX\\MAINPAGE.PAK"},
    {PanelImage, 640, 26, "DATA\\GFX\\PANEL.PAK"},
    {SmallLogoImage, 115, 22, "DATA\\GFX\\LOGOSIK.PAK"},
    {ArrowRImage, 15, 9, "DATA\\GFX\\AR_R.PAK"},
    {ArrowLImage, 15, 9, "DATA\\GFX\\AR_L.PAK"},
    {SurfaceId(PhotoImage1 + 0), 320, 173, "DATA\\GFX\\PHT1.PAK"},
    {SurfaceId(PhotoImage1 + 1), 320, 173, "DATA\\GFX\\PHT2.PAK"},
    {SurfaceId(PhotoImage1 + 2), 320, 173, "DATA\\GFX\\PHT3.PAK"},
    {SurfaceId(PhotoImage1 + 3), 320, 173, "DATA\\GFX\\PHT4.PAK"},
    {SurfaceId(PhotoImage1 + 4), 320, 173, "DATA\\GFX\\PHT5.PAK"},
    {SurfaceId(PhotoImage1 + 5), 320, 173, "DATA\\GFX\\PHT6.PAK"},
    {SurfaceId(PhotoImage1 + 6), 320, 173, "DATA\\GFX\\PHT7.PAK"},
    {SurfaceId(PhotoImage1 + 7), 320, 173, "DATA\\GFX\\PHT8.PAK"},
    {SurfaceId(PhotoImage1 + 8), 320, 173, "DATA\\GFX\\PHT9.PAK"},
};

// Creation must follow the SurfaceId order, which is also the order of destruction.
bool createSurface(Console& console, SurfaceId id, int width, int height, PixelFormat format) {
    Surface& s = surface(id);
    surfacesCreated = id + 1;
    s.create(console, width, height, format);
    if (s.isValid()) return true;
    reportKitError(console, "Could not create surface.");
    return false;
}

bool createImages(Console& console, SurfaceId first, SurfaceId last) {
    for (const ImageFile& image : Images) {
        if (image.id < first || image.id > last) continue;
        if (!createSurface(console, image.id, image.width, image.height, PixelFormat::ARGB1555)) return false;
        loadPackedImage(console, surface(image.id), image.fileName,
                        static_cast<std::size_t>(image.width) * image.height * 2);
    }
    return true;
}

// A failed load has closed the console: start-up ends here instead of drawing on it.
bool progressStep(Console& console, int block) {
    if (!console.isValid()) return false;
    Surface& backBuffer = surface(BackBuffer);
    surface(ProgressBlockImage).copyTo(backBuffer, 517 + 13 * block, 454);
    backBuffer.present();
    return true;
}

bool fadeInLoadingPicture(Console& console) {
    if (!console.isValid()) return false;
    Surface& backBuffer = surface(BackBuffer);
    // 26 frames at alphas 0 to 250; the picture's last row falls below the screen and is not drawn.
    for (fadeLevel = 0; fadeLevel < 255; fadeLevel += 10) {
        surface(LogoImage).copyTo(backBuffer, 0, 0);
        blitKeyedAlpha(console, surface(LoadingImage), backBuffer, 500, 445, 113, 36, fadeLevel & 255, 0);
        console.waitForRetrace();
        backBuffer.present();
    }
    return true;
}

}  // namespace

void delayMilliseconds(Console& console, int milliseconds) { console.delay(milliseconds); }

bool runLoadingScreen(Console& console) {
    resetShowState();
    if (!createSurface(console, BackBuffer, 640, 480, PixelFormat::RGB565)) return false;
    if (!createImages(console, LogoImage, ProgressBlockImage)) return false;
    if (!fadeInLoadingPicture(console)) return false;
    musicModule = loadModule("DATA\\MUSIC\\LANTERN_.XM");
    if (!progressStep(console, 0)) return false;
    if (!createImages(console, MainPageImage, MainPageImage) || !progressStep(console, 1)) return false;
    if (!createImages(console, PanelImage, ArrowLImage) || !progressStep(console, 2)) return false;
    if (!createImages(console, PhotoImage1, SurfaceId(PhotoImage1 + 2)) || !progressStep(console, 3)) return false;
    if (!createImages(console, SurfaceId(PhotoImage1 + 3), SurfaceId(PhotoImage1 + 4)) || !progressStep(console, 4))
        return false;
    if (!createImages(console, SurfaceId(PhotoImage1 + 5), PhotoImage9) || !progressStep(console, 5)) return false;
    if (!createSurface(console, ShownPhoto, 320, 173, PixelFormat::RGB565)) return false;
    if (!createSurface(console, IncomingPhoto, 320, 173, PixelFormat::RGB565)) return false;
    surface(PhotoImage1).copyTo(surface(ShownPhoto), 0, 0);
    resetPhotoWindow();
    formatPhotoLine();
    formatPageLine();
    loadInviteText(console);
    if (!console.isValid()) return false;
    showFirstPage();
    delayMilliseconds(console, 300);
    if (musicModule != nullptr) musicPlayback = playModule(musicModule, true);
    fadeLevel = 0;
    return true;
}
