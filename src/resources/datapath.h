// Data file names are DOS paths ("DATA\GFX\LTN.PAK"): resolved below the data root with '\' as the
// separator, each part matched without regard to letter case, so a DATA folder from a DOS disk loads as it is.
#pragma once

#include <string>

// Whether folder holds a DATA folder (any letter case).
bool hasDataFolder(const std::string& folder);

// The folder that holds DATA; the current directory unless set.
void setDataRoot(const std::string& root);
const std::string& dataRoot();

// The real path of an existing file, or an empty string when no file matches.
std::string resolveDataPath(const char* dosPath);

// The folder to read DATA from: the current folder when it has a DATA folder (any letter case), else the
// installed data (PREFIX/share/lantern for PREFIX/bin/lantern or PREFIX/lib/lantern/lantern-show), else the
// current folder.
std::string chooseDataRoot(const std::string& currentFolder, const std::string& programPath);

// The path of the running program (from /proc/self/exe), or an empty string.
std::string runningProgram();

// For a name that does not resolve: "PANEL.PAK not found in /abs/DATA/GFX", naming the first part missing and
// the folder it was looked for in; a DATA missing from the folder chooseDataRoot fell back to is named missing
// from the installed places it tried too ("DATA not found in /tmp, /usr/lib/share/lantern or /usr/share/lantern").
std::string describeMissing(const char* dosPath);

// The path made absolute where it exists, for messages.
std::string absolutePath(const std::string& path);
