// The maker's checks for the studio page: the same code lantern-make runs, compiled to WebAssembly. Each check
// takes a file's text and gives back its problems as JSON: [{"line":L,"column":C,"kind":"error","text":"..."}],
// the text being the line lantern-make prints for the file (FILE:LINE:COLUMN: kind: ...).
#include <emscripten/bind.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/mazovia.h"
#include "resources/pictures.h"

namespace {

struct Problem {
    std::size_t line, column;
    std::string kind, text;
};

void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

std::string toJson(std::vector<Problem> problems) {
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    std::string out = "[";
    for (const Problem& p : problems) {
        if (out.size() > 1) out += ',';
        out += "{\"line\":" + std::to_string(p.line) + ",\"column\":" + std::to_string(p.column) + ",\"kind\":";
        appendJsonString(out, p.kind);
        out += ",\"text\":";
        appendJsonString(out, p.text);
        out += '}';
    }
    return out + "]";
}

// The invitation text, as lantern-pack reports it: FILE:LINE:COLUMN: error|warning: page N: ...
std::string checkText(const std::string& file, const std::string& source) {
    const InviteTextBytes text = convertInviteText(source);
    std::vector<Problem> problems;
    auto add = [&](const TextNote& n, const char* kind) {
        problems.push_back({n.line, n.column, kind,
                            file + ":" + std::to_string(n.line) + ":" + std::to_string(n.column) + ": " + kind +
                                ": page " + std::to_string(n.page) + ": " + n.message});
    };
    for (const TextNote& e : text.errors) add(e, "error");
    for (const TextNote& w : text.warnings) add(w, "warning");
    return toJson(std::move(problems));
}

// The picture table as JSON: name, size, colour key.
std::string pictureTable() {
    std::string out = "[";
    for (const PictureFile& p : Pictures) {
        if (out.size() > 1) out += ',';
        out += "{\"name\":\"" + std::string(p.name) + "\",\"width\":" + std::to_string(p.width) +
               ",\"height\":" + std::to_string(p.height) + ",\"key\":\"" +
               (!p.key ? "" : *p.key == ColourKey::Green ? "green" : "black") + "\"}";
    }
    return out + "]";
}

}  // namespace

EMSCRIPTEN_BINDINGS(studio_checks) {
    emscripten::function("checkText", &checkText);
    emscripten::function("pictureTable", &pictureTable);
}
