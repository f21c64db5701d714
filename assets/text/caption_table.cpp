// lantern-caption-table: checks the captions' UTF-8 source as every reader of captions does and writes the
// program's built-in caption table as C++, shown for a DATA without CAPTIONS.TXT. Used by the build
// (assets/text/captions.cmake).
#include <cstdio>
#include <string>

#include "../../tools/tool_files.h"
#include "formats/captions.h"

namespace {

// A C++ string literal of bytes; bytes above 127, quotes and backslashes as hex escapes, each closing its piece
// so that a following hex digit does not join it.
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 || ch == '"' || ch == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X\" \"", b);
            out += hex;
        } else {
            out += ch;
        }
    }
    out += "\"";
    const std::string empty = " \"\"";
    if (out.size() >= empty.size() && out.compare(out.size() - empty.size(), empty.size(), empty) == 0)
        out.resize(out.size() - empty.size());
    return out;
}

constexpr BuildTool tool{{"lantern-caption-table"},
                           "Usage: lantern-caption-table CAPTIONS.txt OUT.cpp\n"
                           "Checks the photo captions and writes the program's caption table; every problem is named as\n"
                           "FILE:LINE:COLUMN: error|warning: ..., in line order, and an error writes nothing.\n",
                           "CAPTIONS.txt and OUT.cpp", LargestTextSource};

int captionTable(int argc, char** argv) {
    InOut files;
    std::string source;
    if (int r = readInToOut(tool, argc, argv, files, source); r >= 0) return r;
    const captions::Checked checked = captions::check(source);
    for (const captions::Problem& p : checked.problems)
        std::fprintf(stderr, "%s\n", captions::describe(files.in, p).c_str());
    if (!checked.ok()) return 1;

    std::string table;
    for (std::size_t k = 0; k < checked.list.size(); ++k)
        table += "    {" + literal(checked.bytes[k]) + ", " + std::to_string(checked.list[k].x) + ", " +
                 std::to_string(checked.list[k].y) + "},\n";
    const std::string text = "// Made by lantern-caption-table from the invitation's text/captions.txt: edit that file, not this one.\n"
                             "#include \"windows/photo_window.h\"\n\n"
                             "const Caption captionTable[" + std::to_string(captions::Count) + "] = {\n" + table + "};\n";
    std::string error;
    return writeWholeFile(files.out, text.data(), text.size(), {files.in}, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return captionTable(argc, argv); });
}
