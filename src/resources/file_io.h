// Files for the maker's tools: whole reads that refuse what is not a file, and all-or-nothing writes that
// never leave half a file behind nor replace what is not one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a regular file whole. On failure returns false with a one-line reason ("x: is a directory").
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);

// Whether an output may go to path: "-" (standard output), /dev/null, a regular file or a new name in an
// existing folder. A directory, a pipe, any other device and the input itself (same device and inode) are refused.
bool checkOutputPath(const std::string& path, const std::string& input, std::string& error);

// Writes to a new file beside the output and renames it over the output once every byte is written and
// flushed; on any failure the new file is removed and the output is left as it was. Standard output and
// /dev/null are written directly. The path must have passed checkOutputPath.
bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error);

// For a tool's main, first thing: Ctrl+C, SIGTERM and SIGHUP remove an unfinished output before the tool ends,
// and a file size limit makes a write fail instead of killing the tool.
void protectUnfinishedOutput();
