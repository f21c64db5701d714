/* The yardstick of scripts/measure-cpu.sh and measure-startup.sh: what any SDL2 program that shows a still
 * picture and waits for keys at 60 Hz costs. A window the display's size, its picture drawn once into the
 * window's own pixels, then woken 60 times a second to read its events, a "frame N" line on standard error each
 * time; Esc or closing the window ends it. Given a module, it also plays it through libopenmpt on SDL's audio
 * device (48 kHz stereo, 16-bit, 1024 frames a callback), as the show plays its music.
 * Built by the scripts: cc -O2 bare-window.c $(pkg-config --cflags --libs sdl2 libopenmpt) */
#include <SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <stdio.h>
#include <stdlib.h>

static void SDLCALL play(void* module, Uint8* stream, int length) {
    size_t frames = (size_t)length / 4;
    size_t got = openmpt_module_read_interleaved_stereo(module, 48000, frames, (int16_t*)stream);
    if (got < frames) SDL_memset(stream + got * 4, 0, (frames - got) * 4);
}

/* The module looping for ever on its own device; null when there is no file or no device. */
static openmpt_module* startMusic(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) return NULL;
    static char bytes[1 << 22];
    size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    openmpt_module* module = openmpt_module_create_from_memory2(bytes, size, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    if (module == NULL || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return NULL;
    openmpt_module_set_repeat_count(module, -1);
    SDL_AudioSpec wanted = {0};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = play;
    wanted.userdata = module;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &wanted, NULL, 0);
    if (device == 0) return NULL;
    SDL_PauseAudioDevice(device, 0);
    return module;
}

int main(int argc, char** argv) {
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
    if (argc > 1 && startMusic(argv[1]) == NULL) {
        fprintf(stderr, "bare-window: cannot play %s\n", argv[1]);
        return 1;
    }
    Uint64 next = SDL_GetPerformanceCounter(), period = SDL_GetPerformanceFrequency() / 60;
    for (int frame = 1;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                SDL_Quit();
                return 0;
            }
        fprintf(stderr, "frame %d\n", frame);
        next += period;
        Uint64 now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay((Uint32)((next - now) * 1000 / SDL_GetPerformanceFrequency()));
    }
}
