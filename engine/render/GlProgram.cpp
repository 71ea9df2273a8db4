/*
 * Builds a GL program from two shader sources and caches its uniform locations by name. Build
 * releases the old program first, so after a failure none is left and `program` is 0. Every GL
 * call here, including the one in the destructor when a program exists, needs the context current.
 */
#include "engine/render/GlProgram.h"

#include <GLES3/gl3.h>

#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

GLuint Compile(const std::string& name, GLenum stage, const char* source) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminator and can be 0; one zeroed byte at least keeps the
  // text a valid string.
  std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, length, nullptr, text.data());
  Log::Error("renderer: shader '", name, "' (", stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
             ") does not compile: ", text.data());
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GlProgram::~GlProgram() { Release(); }

bool GlProgram::Build(const std::string& programName, const char* vertexSource,
                      const char* fragmentSource) {
  Release();
  name = programName;
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  // Both stages are compiled before this test, so errors in both are logged in one go.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion; they go when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    Log::Error("renderer: shader '", name, "' does not link: ", text.data());
    Release();
    return false;
  }
  return true;
}

void GlProgram::Release() {
  if (program) glDeleteProgram(program);
  program = 0;
  // Locations belong to one linked program and mean nothing for the next.
  uniforms.clear();
}

void GlProgram::Use() const { glUseProgram(program); }

int GlProgram::Uniform(const char* uniformName) {
  auto it = uniforms.find(uniformName);
  if (it != uniforms.end()) return it->second;
  // A missing name is cached as -1 too, which glUniform calls silently ignore.
  int location = program ? glGetUniformLocation(program, uniformName) : -1;
  uniforms.emplace(uniformName, location);
  return location;
}

}  // namespace engine
