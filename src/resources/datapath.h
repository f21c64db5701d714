// Data file names are DOS paths ("DATA\GFX\LTN.PAK"): resolved below the data root with '\' as the
// separator, each part matched without regard to letter case, so a DATA folder from a DOS disk loads as it is.
#pragma once

#include <string>

// The folder that holds DATA; the current directory unless set.
void setDataRoot(const std::string& root);
const std::string& dataRoot();

// The real path of an existing file, or an empty string when no file matches.
std::string resolveDataPath(const char* dosPath);
