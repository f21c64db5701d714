#include "desktop/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "input/key_events.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/socket.h>

#include <cerrno>
#endif

bool askX11FullScreenBeforeMap(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads the version from the structure and refuses the call if it is not filled in.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (state == None || fullScreen == None) return false;
    // Xlib takes format 32 data as an array of C longs, the size of an Atom, even where a long has
    // 64 bits. Replacing the property leaves full screen as the only state listed.
    XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    XFlush(display);
    return true;
#else
    (void)window;
    return false;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// A window manager that follows the standard names itself on the root window.
bool windowManagerRuns(Display* display) {
    // With True the atom is looked up but not created, so None means that no client has ever used
    // the name.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* value = nullptr;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &left, &value) == Success &&
                 type == XA_WINDOW && count == 1;
    if (value != nullptr) XFree(value);
    return found;
}

}  // namespace
#endif

bool switchX11FullScreen(SDL_Window* window, bool fullScreen, const SDL_Rect& windowed, const SDL_Rect& display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* x = info.info.x11.display;
    Window w = info.info.x11.window;
    if (windowManagerRuns(x)) {
        XEvent event{};
        // Once a window is mapped its state is the window manager's to change, so this is a
        // request sent to the root window, not a property written here.
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = fullScreen ? 1 : 0;  // add or remove
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False));
        event.xclient.data.l[3] = 1;  // from an application
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // Handled after the state change, so the window leaves full screen at this place and size.
        if (!fullScreen) XMoveResizeWindow(x, w, windowed.x, windowed.y, windowed.w, windowed.h);
    } else {
        // With no window manager nobody would act on a message, so the window is moved and resized
        // directly.
        const SDL_Rect& to = fullScreen ? display : windowed;
        XMoveResizeWindow(x, w, to.x, to.y, to.w, to.h);
    }
    XFlush(x);
    return true;
#else
    (void)window;
    (void)fullScreen;
    (void)windowed;
    (void)display;
    return false;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

Window watchedWindow = 0;
Display* watchedDisplay = nullptr;
bool watchedWindowLost = false;
XErrorHandler earlierHandler = nullptr;

// Xlib calls this for errors on any connection in the process. Returning lets the program run on,
// where Xlib's default handler would exit.
int onX11Error(Display* display, XErrorEvent* error) {
    if (watchedWindow != 0 && error->resourceid == watchedWindow) {
        watchedWindowLost = true;
        requestClose();
        return 0;
    }
    return earlierHandler != nullptr ? earlierHandler(display, error) : 0;
}

// The connection to the X server is gone (the server dropped the client, as a desktop's force quit may). Xlib's
// default ends the process; returning instead leaves a display that answers no more, and the show ends as on
// closing the window, the window counted as lost with it.
bool connectionLost = false;

void onConnectionLost(Display*, void*) {
    connectionLost = true;
    watchedWindowLost = true;
    requestClose();
}
int onIoError(Display*) { return 0; }  // Xlib's default prints a line and ends the process

}  // namespace
#endif

void watchX11WindowLoss(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    static SDL_Window* known = nullptr;
    if (window != known) {
        known = window;
        watchedWindow = 0;
        watchedDisplay = nullptr;
        watchedWindowLost = false;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
            watchedWindow = info.info.x11.window;
            watchedDisplay = info.info.x11.display;
            XSetIOErrorHandler(onIoError);
            XSetIOErrorExitHandler(info.info.x11.display, onConnectionLost, nullptr);
        }
    }
    if (watchedWindow == 0) return;
    XErrorHandler earlier = XSetErrorHandler(onX11Error);
    if (earlier != onX11Error) earlierHandler = earlier;
#else
    (void)window;
#endif
}

void destroyWindowOnX11(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    watchX11WindowLoss(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        SDL_DestroyWindow(window);
        return;
    }
    Display* display = info.info.x11.display;
    // Only for a window already reported gone; for a living one the server sends the real
    // unmapping itself.
    if (watchedWindowLost && info.info.x11.window == watchedWindow) {
        // At the head of Xlib's own queue, where SDL's wait finds it; if SDL does not wait, it reads an unmapping
        // of a window it no longer knows and passes over it.
        XEvent unmapped{};
        unmapped.xunmap.type = UnmapNotify;
        unmapped.xunmap.display = display;
        unmapped.xunmap.event = watchedWindow;
        unmapped.xunmap.window = watchedWindow;
        XPutBackEvent(display, &unmapped);
    }
    SDL_DestroyWindow(window);
    // The errors about a window that was gone come now, while the watch holds, not when SDL closes the display
    // after putting Xlib's default handler back.
    XSync(display, False);
    // Ends the watch, since the server may give the id to another window later; the handler stays
    // installed and passes errors on.
    watchX11WindowLoss(nullptr);
#else
    SDL_DestroyWindow(window);
#endif
}

bool x11NothingCame() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (watchedDisplay == nullptr || connectionLost) return false;
    return XEventsQueued(watchedDisplay, QueuedAfterReading) == 0;
#else
    return false;
#endif
}

bool x11SocketEmpty() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (watchedDisplay == nullptr || connectionLost) return false;
    char byte = 0;
    return recv(ConnectionNumber(watchedDisplay), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
#else
    return false;
#endif
}

bool x11ConnectionLost() {
#if defined(SDL_VIDEO_DRIVER_X11)
    return connectionLost;
#else
    return false;
#endif
}

bool x11OffersDirectRendering() {
#if defined(SDL_VIDEO_DRIVER_X11)
    // The null name means the display in DISPLAY. This needs no SDL window, so it can be asked
    // before one is made.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int opcode = 0, event = 0, error = 0;
    bool offered = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                   XQueryExtension(display, "DRI2", &opcode, &event, &error);
    XCloseDisplay(display);
    return offered;
#else
    return false;
#endif
}
