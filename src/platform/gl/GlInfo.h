#pragma once
#include <string>

// What the window and the overlay need to know of the current GL context, without the GL headers.
namespace platform::gl {

// "renderer, version" of the current context.
std::string describeContext();
// The GLSL version line the current context takes ("#version 330 core" or "#version 300 es").
const char* glslVersion();

}  // namespace platform::gl
