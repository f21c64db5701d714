// Reading a module file whole, for the desktop mixer and for the browser's player alike.
#pragma once

#include <string>
#include <vector>

// False for a missing, empty or unreadable file, or one too large to be a module.
bool readModuleFile(const std::string& path, std::vector<char>& bytes);
