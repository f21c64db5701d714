// What the maker's tools share: the WxH size argument and the guard around main.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "resources/file_io.h"
#include "resources/png_file.h"

using Bytes = std::vector<std::uint8_t>;

// "640x480": both sides positive and no larger than the largest picture.
inline bool parseSize(const char* text, int& width, int& height) {
    char x = 0, extra = 0;
    return std::sscanf(text, "%d%c%d%c", &width, &x, &height, &extra) == 3 && (x == 'x' || x == 'X') && width > 0 &&
           height > 0 && width <= LargestPictureWidth && height <= LargestPictureHeight;
}

// Runs a tool's main: an unfinished output is removed on Ctrl+C, and whatever escapes ends in one line, exit 1.
template <typename Main>
int runTool(const char* name, Main&& main) {
    protectUnfinishedOutput();
    try {
        return main();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    return 1;
}
