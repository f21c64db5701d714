// The pixels the page decoded for a picture file (the page has no libpng), handed to the tools' PNG reader.
#pragma once

#include <string>

#include "formats/png_file.h"

// An image of width 0: the browser could not decode the file.
void setDecodedPicture(const std::string& path, RgbaImage image);
