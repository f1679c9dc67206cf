#pragma once
#include <string>

#include "platform/gfx/Material.h"

namespace platform {

// Writes RGBA rows (top first) as a PNG; false with one logged error when the file cannot be written.
bool writePng(const std::string& path, const Bitmap& image);

}  // namespace platform
