/*
 * Builds GLSL programs that run on desktop GL and on GLES or WebGL from the same source text, and
 * tells which of these the current context is. Program joins a version header, the defines and
 * each source, compiles both stages and links them; a failure leaves it invalid, with the driver's
 * log in its error text. The context must be current throughout.
 */
#include "platform/gl/Gl.h"

#include <vector>

#include "platform/gl/GlInfo.h"

namespace platform::gl {

bool isDesktopGl() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return epoxy_is_desktop_gl();
#endif
}

namespace {
std::string header(const char* version) {
  const bool desktop = isDesktopGl();
  std::string line = version ? std::string(version) : desktop ? "#version 330 core" : "#version 300 es";
  return line + (desktop ? "\n" : "\nprecision highp float;\nprecision highp int;\n");
}

std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // A length of zero still gets one zero byte, so the text is terminated when there is no log.
  std::vector<char> text(size_t(std::max(length, 1)), '\0');
  isProgram ? glGetProgramInfoLog(object, length, nullptr, text.data())
            : glGetShaderInfoLog(object, length, nullptr, text.data());
  return text.data();
}

GLuint compile(GLenum stage, const std::string& source, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error += (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + infoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}
}  // namespace

Program::Program(const char* vertexSource, const char* fragmentSource, const std::string& defines,
                 const char* version) {
  const std::string prefix = header(version) + defines;
  // Both stages are compiled even when the first fails, so error_ can hold both logs.
  const GLuint vs = compile(GL_VERTEX_SHADER, prefix + vertexSource, error_);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, prefix + fragmentSource, error_);
  if (vs && fs) {
    glAttachShader(program_.id(), vs);
    glAttachShader(program_.id(), fs);
    glLinkProgram(program_.id());
    GLint ok = 0;
    glGetProgramiv(program_.id(), GL_LINK_STATUS, &ok);
    valid_ = ok != 0;
    if (!valid_) error_ = "link: " + infoLog(program_.id(), true);
  }
  // An attached shader is only marked for deletion here and goes with the program; an unattached
  // one goes at once.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
}

std::string describeContext() {
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "?");
  };
  return text(GL_RENDERER) + ", " + text(GL_VERSION);
}

const char* glslVersion() { return isDesktopGl() ? "#version 330 core" : "#version 300 es"; }

}  // namespace platform::gl
