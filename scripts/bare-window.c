/* The yardstick of scripts/measure-cpu.sh and measure-startup.sh: what any SDL2 program that shows a still
 * picture and waits for keys at 60 Hz costs. A window the display's size, its picture drawn once into the
 * window's own pixels, then woken 60 times a second to read its events, a "frame N" line on standard error each
 * time. Built by the scripts: cc -O2 bare-window.c $(pkg-config --cflags --libs sdl2) */
#include <SDL.h>
#include <stdio.h>

int main(void) {
    /* The window's own pixels (X11 shared memory), not a texture of an OpenGL renderer standing in for them. */
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_DisplayMode mode;
    SDL_GetDesktopDisplayMode(0, &mode);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, mode.w, mode.h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (window == NULL) return 1;
    SDL_ShowWindow(window);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == NULL) return 1;
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0, 0, 80));
    SDL_UpdateWindowSurface(window);
    Uint64 next = SDL_GetPerformanceCounter(), period = SDL_GetPerformanceFrequency() / 60;
    for (int frame = 1;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) return 0;
        fprintf(stderr, "frame %d\n", frame);
        next += period;
        Uint64 now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay((Uint32)((next - now) * 1000 / SDL_GetPerformanceFrequency()));
    }
}
