#pragma once
// One linked GLSL ES program with its uniform locations looked up once.
// Needs a current GLES 3 context for everything but construction.

#include <string>
#include <unordered_map>

namespace engine {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  /// Compiles and links; false with the compiler's message logged under `name`.
  bool Build(const std::string& name, const char* vertexSource, const char* fragmentSource);
  /// Deletes the program; safe when not built.
  void Release();
  /// Makes it the current program.
  void Use() const;
  /// Location of a uniform, -1 when the shader has none of that name (GL then
  /// ignores the set, which keeps optional uniforms harmless).
  int Uniform(const char* uniformName);

 private:
  unsigned program = 0;
  std::string name;
  std::unordered_map<std::string, int> uniforms;
};

}  // namespace engine
