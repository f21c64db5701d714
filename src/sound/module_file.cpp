/*
 * Reads a module file whole into memory, turning an empty path, a failed read and an empty file
 * alike into null.
 */
#include "sound/module_file.h"

#include <string>

#include "files/file_io.h"

std::unique_ptr<MusicModule> readModule(const std::string& path) {
    auto module = std::make_unique<MusicModule>();
    std::string error;  // a sound failure is never reported
    if (path.empty() || !readWholeFile(path, module->bytes, LargestModuleFile, error) || module->bytes.empty())
        return nullptr;
    return module;
}
