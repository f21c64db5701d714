// What the desktop program reads of its surroundings before it asks SDL for a display or a sound device.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

// A variable set to something.
inline bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// A file, folder, device or socket there.
inline bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
