// Full screen on X11 without SDL's wait. Asked for a full-screen window, SDL maps it and then waits up to 100 ms
// for the window manager to move and resize a window that already has the display's size and place. Asking the
// window manager through the window's _NET_WM_STATE before it is mapped, as the window manager standard provides,
// gives the same full-screen window, panels covered, at once.
#pragma once

struct SDL_Window;

// True when the window is an X11 one and now asks for full screen; it must be hidden still, and the renderer made
// (SDL may recreate the window for it).
bool askX11FullScreenBeforeMap(SDL_Window* window);

// Switches a mapped X11 window between full screen and an ordinary window at `windowed` (place and size of its
// inside), again without SDL's waits: through _NET_WM_STATE where a window manager runs, else by the window's own
// place and size (`display` for full screen). False when the window is not an X11 one.
struct SDL_Rect;
bool switchX11FullScreen(SDL_Window* window, bool fullScreen, const SDL_Rect& windowed, const SDL_Rect& display);

// A window destroyed from outside (xdotool windowclose, a client killed by the window manager) leaves SDL asking
// X about a window that is gone, and Xlib's default answer to the error ends the process. Once watched, an error
// about the window ends the show as closing it does; other errors go to the handler that was there before.
// Set once the window is made, and again before it is destroyed; nothing where the window is not an X11 one.
void watchX11WindowLoss(SDL_Window* window);

// Whether the connection to the X server was lost (see watchX11WindowLoss). SDL's video must then be left open:
// closing it talks to the server, and a second connection of SDL's, lost too when the server went, would meet
// Xlib's default answer, the end of the process.
bool x11ConnectionLost();

// SDL_DestroyWindow, made safe for a window destroyed from outside: SDL's wait for its unmapping (which X sent
// long ago, or never) would never end, and the errors about it would reach Xlib's default handler.
void destroyWindowOnX11(SDL_Window* window);

// True when the watched window is an X11 one and nothing has come from its server: the connection is read here,
// into Xlib's queue, where SDL's own reading finds what came. False elsewhere and once the connection is lost.
bool x11NothingCame();

// True when nothing waits on the watched X11 window's connection, told from its socket alone, so what Xlib may
// have read already must have been looked for since (x11NothingCame). False where the window is not an X11 one.
bool x11SocketEmpty();

// Whether the X server (DISPLAY) offers direct rendering through a graphics card (DRI2 or DRI3).
bool x11OffersDirectRendering();
