/*
 * Passes four-byte pixels in tightly packed rows to stb_image_write; an image without area fails
 * just as an unwritable path does.
 */
#include "platform/gfx/Png.h"

#include <stb_image_write.h>

#include "platform/core/Log.h"

namespace platform {

bool writePng(const std::string& path, const Bitmap& image) {
  if (image.width <= 0 || image.height <= 0 ||
      !stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    Log::error("screenshot: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace platform
