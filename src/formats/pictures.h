// The pictures of DATA\GFX (name, size, colour key) and the photos' files, from the one table in pictures.def.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

// The colour a keyed picture is drawn over; its see-through pixels hold it.
enum class ColourKey { Black, Green };

struct PictureFile {
    const char* name;      // "LTN"
    const char* fileName;  // "DATA\\GFX\\LTN.PAK", as the loader asks for it
    int width;
    int height;
    std::optional<ColourKey> key;

    constexpr std::size_t bytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2; }
};

// The key words of pictures.def, as lantern-pack --key takes them.
namespace picture_key {
inline constexpr std::optional<ColourKey> none;
inline constexpr std::optional<ColourKey> black = ColourKey::Black;
inline constexpr std::optional<ColourKey> green = ColourKey::Green;
}  // namespace picture_key

inline constexpr PictureFile Pictures[] = {
#define PICTURE(name, width, height, key) {#name, "DATA\\GFX\\" #name ".PAK", width, height, picture_key::key},
#define PHOTO_FILES(...)
#include "formats/pictures.def"
#undef PICTURE
#undef PHOTO_FILES
};

// The photo tour's pictures are the table's PHT rows.
constexpr int countPhotos() {
    int n = 0;
    for (const PictureFile& picture : Pictures) n += std::string_view(picture.name).starts_with("PHT");
    return n;
}
inline constexpr int PhotoCount = countPhotos();

// PHTn, n from 1: the table's last rows.
constexpr const PictureFile& photoFile(int n) { return Pictures[std::size(Pictures) - PhotoCount + n - 1]; }
static_assert(std::string_view(photoFile(1).name) == "PHT1");

// The PHT file each photo of the tour shows, by the photo's number: photos 4 and 5 show each other's.
inline constexpr int FileOfPhoto[PhotoCount] = {
#define PICTURE(name, width, height, key)
#define PHOTO_FILES(...) __VA_ARGS__
#include "formats/pictures.def"
#undef PICTURE
#undef PHOTO_FILES
};

constexpr bool everyPhotoFileOnce() {
    for (int file = 1; file <= PhotoCount; ++file) {
        int uses = 0;
        for (int shown : FileOfPhoto) uses += shown == file;
        if (uses != 1) return false;
    }
    return true;
}
static_assert(everyPhotoFileOnce());
