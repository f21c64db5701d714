// Full screen on X11 without SDL's wait. Asked for a full-screen window, SDL maps it and then waits up to 100 ms
// for the window manager to move and resize a window that already has the display's size and place. Asking the
// window manager through the window's _NET_WM_STATE before it is mapped, as the window manager standard provides,
// gives the same full-screen window, panels covered, at once.
#pragma once

struct SDL_Window;

// True when the window is an X11 one and now asks for full screen; it must be hidden still, and the renderer made
// (SDL may recreate the window for it).
bool askX11FullScreenBeforeMap(SDL_Window* window);
