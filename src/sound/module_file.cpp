#include "sound/module_file.h"

#include "resources/file_io.h"

bool readModuleFile(const std::string& path, std::vector<char>& bytes) {
    std::string error;  // a sound failure is never reported
    return readWholeFile(path, bytes, LargestModuleFile, error) && !bytes.empty();
}
