#include "app/loading.h"

#include <iterator>

#include "app/lantern.h"
#include "app/music.h"
#include "state/show_state.h"
#include "render/pixels.h"
#include "resources/loaders.h"
#include "formats/pictures.h"
#include "windows/photo_window.h"
#include "windows/text_window.h"

MusicModule* musicModule = nullptr;
MusicPlayback musicPlayback = 0;

namespace {

// The pictures stand in the table in the order of their surfaces, logoImage to photoImage 9.
static_assert(std::size(Pictures) == PhotoImage9 - LogoImage + 1);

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
    for (int id = first; id <= last; ++id) {
        const PictureFile& picture = Pictures[id - LogoImage];
        if (!createSurface(console, SurfaceId(id), picture.width, picture.height, PixelFormat::ARGB1555)) return false;
        loadPackedImage(console, surface(SurfaceId(id)), picture.fileName, picture.bytes());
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
    photoCaptions = loadCaptions(console, captionTable);
    if (!console.isValid()) return false;
    const char* failure = nullptr;
    creditLines = loadCredits(Credits, failure);
    if (failure) {
        reportKitError(console, failure);
        return false;
    }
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
