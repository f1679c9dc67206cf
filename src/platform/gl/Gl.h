#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>
#include <utility>

namespace platform::gl {

// Desktop GL 3.3 core; false for GLES 3.0 and WebGL 2, which take ES 3.00 shaders.
bool isDesktopGl();

// Owns one GL object name; deleted with the object, moved but never copied. Needs the context
// that made it to be current on destruction.
template <typename Kind>
class Handle {
 public:
  Handle() : id_(Kind::create()) {}
  explicit Handle(GLuint adopted) : id_(adopted) {}
  ~Handle() {
    if (id_) Kind::destroy(id_);
  }
  Handle(Handle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      if (id_) Kind::destroy(id_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  GLuint id() const { return id_; }

 private:
  GLuint id_;
};

struct BufferKind {
  static GLuint create() {
    GLuint id = 0;
    glGenBuffers(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteBuffers(1, &id); }
};
struct VertexArrayKind {
  static GLuint create() {
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteVertexArrays(1, &id); }
};
struct TextureKind {
  static GLuint create() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteTextures(1, &id); }
};
struct FramebufferKind {
  static GLuint create() {
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteFramebuffers(1, &id); }
};
struct RenderbufferKind {
  static GLuint create() {
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteRenderbuffers(1, &id); }
};
struct ProgramKind {
  static GLuint create() { return glCreateProgram(); }
  static void destroy(GLuint id) { glDeleteProgram(id); }
};

using Buffer = Handle<BufferKind>;
using VertexArray = Handle<VertexArrayKind>;
using Texture = Handle<TextureKind>;
using Framebuffer = Handle<FramebufferKind>;
using Renderbuffer = Handle<RenderbufferKind>;

// A linked program from GLSL sources written for both GL 3.3 core and GLES 3.0: the version
// line and precision are prepended here, `defines` after them. `version` replaces the version
// line for sources that need more (shader storage buffers).
class Program {
 public:
  Program(const char* vertexSource, const char* fragmentSource, const std::string& defines = "",
          const char* version = nullptr);
  bool valid() const { return valid_; }
  const std::string& error() const { return error_; }
  GLuint id() const { return program_.id(); }
  GLint uniform(const char* name) const { return glGetUniformLocation(program_.id(), name); }

 private:
  Handle<ProgramKind> program_;
  bool valid_ = false;
  std::string error_;
};

}  // namespace platform::gl
