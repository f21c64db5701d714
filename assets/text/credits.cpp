// lantern-credits: checks the credits a group prints at the end (text/credits.txt: three lines of UTF-8) as the
// show checks DATA's CREDITS.TXT, and writes them there with plain line feeds. Used by the build
// (cmake/data.cmake) and lantern-make.
#include <cstdio>
#include <string>

#include "../../tools/tool_files.h"
#include "formats/credit_lines.h"

namespace {

constexpr BuildTool tool{{"lantern-credits"},
                           "Usage: lantern-credits CREDITS.txt OUT\n"
                           "Checks the three credit lines the invitation prints at the end (UTF-8, at most 79 characters\n"
                           "each, the characters the font draws, as in the text) and writes them to OUT, without a BOM;\n"
                           "every problem is named as FILE:LINE:COLUMN: error: ..., one of the whole file as FILE: error: ...\n",
                           "CREDITS.txt and OUT", LargestTextSource};

int credits(int argc, char** argv) {
    InOut files;
    std::string source;
    if (int r = readInToOut(tool, argc, argv, files, source); r >= 0) return r;
    const credit_lines::Checked checked = credit_lines::check(source);
    for (const captions::Problem& p : checked.problems)
        std::fprintf(stderr, "%s\n", captions::describe(files.in, p).c_str());
    if (!checked.ok()) return 1;

    const std::string out = credit_lines::dataForm(checked);
    std::string error;
    return writeWholeFile(files.out, out.data(), out.size(), {files.in}, error) ? 0 : tool.fail(error);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool(tool.name, [&] { return credits(argc, argv); });
}
