#include "app/loading.h"

#include <iterator>

#include "app/lantern.h"
#include "render/pixels.h"
#include "resources/loaders.h"
#include "formats/pictures.h"
#include "windows/photo_window.h"
#include "windows/screen_places.h"
#include "windows/text_window.h"

namespace {

// The show's one way to report: the console closes and the line is printed. True when there was a failure.
bool reported(Console& console, Failure failure) {
    if (failure) reportKitError(console, failure.message);
    return bool(failure);
}

// Creation must follow the SurfaceId order, which is also the order of destruction.
Failure createSurface(Show& show, Console& console, SurfaceId id, int width, int height, PixelFormat format) {
    Surface& s = show.surface(id);
    show.surfacesCreated = id + 1;
    s.create(console, width, height, format);
    if (s.isValid()) return {};
    return {"Could not create surface."};
}

// A failed load is reported and the group goes on, as the kit lets it: the next surface cannot be created on
// the closed console, which ends it.
bool createImages(Show& show, Console& console, SurfaceId first, SurfaceId last) {
    for (int id = first; id <= last; ++id) {
        const PictureFile& picture = pictureOf(SurfaceId(id));
        if (reported(console, createSurface(show, console, SurfaceId(id), picture.width, picture.height,
                                            PixelFormat::ARGB1555)))
            return false;
        reported(console, loadPackedImage(show.data, show.surface(SurfaceId(id)), picture.fileName, picture.bytes()));
    }
    return true;
}

// A failed load has closed the console: start-up ends here instead of drawing on it.
bool progressStep(Show& show, Console& console, int block) {
    if (!console.isValid()) return false;
    Surface& backBuffer = show.surface(BackBuffer);
    show.surface(ProgressBlockImage).copyTo(backBuffer, progressBlockPlace(block).x, progressBlockPlace(block).y);
    backBuffer.present();
    return true;
}

bool fadeInLoadingPicture(Show& show, Console& console) {
    if (!console.isValid()) return false;
    Surface& backBuffer = show.surface(BackBuffer);
    // 26 frames at alphas 0 to 250; the picture's last row falls below the screen and is not drawn.
    const PictureFile& plate = pictureOf(LoadingImage);
    for (show.fadeLevel = 0; show.fadeLevel < 255; show.fadeLevel += 10) {
        show.surface(LogoImage).copyTo(backBuffer, 0, 0);
        blitKeyedAlpha(show.surface(LoadingImage), backBuffer, LoadingPlate.x, LoadingPlate.y, plate.width, plate.height,
                       show.fadeLevel & 255, 0);
        console.waitForRetrace();
        backBuffer.present();
    }
    return true;
}

bool loadGroup(Show& show, Console& console, SurfaceId first, SurfaceId last, int block) {
    return createImages(show, console, first, last) && progressStep(show, console, block);
}

}  // namespace

bool runLoadingScreen(Show& show, Console& console) {
    if (reported(console, createSurface(show, console, BackBuffer, 640, 480, PixelFormat::RGB565))) return false;
    if (!createImages(show, console, LogoImage, ProgressBlockImage)) return false;
    if (!fadeInLoadingPicture(show, console)) return false;
    show.musicModule = loadModule(show.data.resolve("DATA\\MUSIC\\LANTERN_.XM"));
    if (!progressStep(show, console, 0)) return false;
    if (!loadGroup(show, console, MainPageImage, MainPageImage, 1)) return false;
    if (!loadGroup(show, console, PanelImage, ArrowLImage, 2)) return false;
    if (!loadGroup(show, console, PhotoImage1, SurfaceId(PhotoImage1 + 2), 3)) return false;
    if (!loadGroup(show, console, SurfaceId(PhotoImage1 + 3), SurfaceId(PhotoImage1 + 4), 4)) return false;
    if (!loadGroup(show, console, SurfaceId(PhotoImage1 + 5), PhotoImage9, 5)) return false;
    const PictureFile& photo = photoFile(1);  // the two the tour draws are the photos' size
    if (reported(console, createSurface(show, console, ShownPhoto, photo.width, photo.height, PixelFormat::RGB565)))
        return false;
    if (reported(console, createSurface(show, console, IncomingPhoto, photo.width, photo.height, PixelFormat::RGB565)))
        return false;
    if (reported(console, loadCaptions(show.data, captionTable, show.captions))) return false;
    if (reported(console, loadCredits(show.data, Credits, show.creditLines))) return false;
    showFirstPhoto(show);
    if (reported(console, loadInviteText(show.data, show.InviteText))) return false;
    showFirstPage(show);
    console.delay(300);
    if (show.musicModule != nullptr) show.musicPlayback = playModule(show.musicModule, true);
    show.fadeLevel = 0;
    return true;
}
