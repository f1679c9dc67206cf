#include "platform/gl/GlRenderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/gl/GlShaders.h"

#if defined(__EMSCRIPTEN__) && !defined(GL_SHADER_STORAGE_BUFFER)
// WebGL 2 has no storage buffers; the name keeps the shared code compiling, never used there.
#define GL_SHADER_STORAGE_BUFFER 0x90D2
#endif

namespace platform {
namespace {
constexpr int kSamples = 4;
// Vertex attributes take locations 0 to 5, so the per-instance ones start at 6: a mesh batch uses
// 6 to 9 for the matrix columns, 10 for the colour and 11 for the params.
constexpr GLuint kInstanceLocation = 6;

// Device copy of one library mesh. The VAO remembers the index buffer and the vertex pointers, so
// binding it selects the mesh; only the instance attributes have to be set up again by each pass.
struct GpuMesh {
  gl::VertexArray vao;
  gl::Buffer vertices;
  gl::Buffer indices;
  unsigned version = 0;
  GLsizei indexCount = 0;
};

// Optional textures: a name that failed to load is remembered and drawn untextured.
struct GpuTexture {
  std::optional<gl::Texture> texture;
};

// Records the buffer bound to GL_ARRAY_BUFFER at this moment in the bound VAO, so both must be
// bound first. Values are not normalized: a byte of 7 reaches the shader as 7.0. A divisor of 1
// advances the attribute once per instance instead of once per vertex.
void attribute(GLuint location, GLint size, GLenum type, GLsizei stride, size_t offset, GLuint divisor = 0) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, size, type, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(location, divisor);
}

template <typename T>
void upload(GLenum target, const gl::Buffer& buffer, const std::vector<T>& data) {
  glBindBuffer(target, buffer.id());
  // Orphaning keeps the driver from waiting on last frame's draws.
  glBufferData(target, GLsizeiptr(data.size() * sizeof(T)), nullptr, GL_STREAM_DRAW);
  // WebGL 2 reads a zero length as "to the end of the source" (all of wasm memory).
  if (!data.empty()) glBufferSubData(target, 0, GLsizeiptr(data.size() * sizeof(T)), data.data());
}

// Acts on the texture bound to the active unit. Magnification has no mipmap modes, so
// GL_LINEAR_MIPMAP_LINEAR becomes plain GL_LINEAR there; other filters serve both ways.
void setTextureParameters(GLint filter, GLint wrap) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == GL_LINEAR_MIPMAP_LINEAR ? GL_LINEAR : filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}
}  // namespace

struct GlRenderer::Impl {
  const MeshLibrary& meshes;
  const FontAtlas& font;
  gl::Program meshProgram{gl::shaders::kMeshVertex, gl::shaders::kMeshFragment};
  gl::Program skinnedProgram{gl::shaders::kMeshVertex, gl::shaders::kMeshFragment, "#define SKINNED 1\n"};
  gl::Program skyProgram{gl::shaders::kSkyVertex, gl::shaders::kSkyFragment};
  gl::Program particleProgram{gl::shaders::kParticleVertex, gl::shaders::kParticleFragment};
  gl::Program textProgram{gl::shaders::kTextVertex,
                          (std::string(gl::shaders::kSdfFunctions) + gl::shaders::kTextFragment).c_str()};
  // GL 4.3 / GLES 3.1 read copy positions from a storage buffer and take the arguments from an
  // indirect buffer; older contexts get them as an instanced attribute and a direct call.
#ifdef __EMSCRIPTEN__
  const bool storageCapable = false;  // WebGL 2 has neither storage buffers nor indirect draws
#else
  const bool storageCapable = epoxy_is_desktop_gl() ? epoxy_gl_version() >= 43 : epoxy_gl_version() >= 31;
#endif
  bool useStorage = storageCapable;
  gl::Program indirectProgram{gl::shaders::kIndirectVertex, gl::shaders::kMeshFragment, "", nullptr};
  // Filled by valid() only where the context is capable and the build succeeds. useStorage may be
  // true during drawing only while this holds a program, because drawIndirect dereferences it
  // unchecked.
  std::optional<gl::Program> storageProgram;
  struct GpuStore {
    gl::Buffer buffer;
    unsigned version = 0;
    uint64_t lastUsed = 0;
  };
  std::unordered_map<uint64_t, GpuStore> gpuBuffers;
  uint64_t frameNumber = 0;
  gl::Program uiProgram{gl::shaders::kUiVertex,
                        (std::string("uniform sampler2D uAtlas;\n") + gl::shaders::kUiFragment).c_str()};

  // Indexed by mesh id, with null for meshes not drawn yet. Holding pointers keeps a GpuMesh in
  // place when the vector grows.
  std::vector<std::unique_ptr<GpuMesh>> gpuMeshes;
  std::unordered_map<std::string, GpuTexture> textures;
  gl::Buffer instanceBuffer;
  gl::Texture palette;
  int paletteCapacity = 0;
  gl::Texture atlas;
  gl::VertexArray emptyVao;
  gl::VertexArray particleVao, textVao, uiVao;
  gl::Buffer particleBuffer, textBuffer, uiBuffer;

  glm::ivec2 size{0};
  gl::Framebuffer multisampled, resolved;
  gl::Renderbuffer msColor, msDepth;
  gl::Texture resolvedColor;

  Impl(const MeshLibrary& m, const FontAtlas& f) : meshes(m), font(f) {}

  // Checks the shader builds and settles which indirect path is used. A failed storage program is
  // not an error: it is logged and the attribute path takes over. A failure of any other program
  // is reported through `error` and makes the renderer unusable.
  bool valid(std::string& error) {
    if (storageCapable) {
      storageProgram.emplace(gl::shaders::kIndirectVertex, gl::shaders::kMeshFragment, "#define STORAGE 1\n",
                             gl::isDesktopGl() ? "#version 430 core" : "#version 310 es");
      if (!storageProgram->valid()) {
        Log::info("render: storage-buffer instancing unavailable, using instanced attributes: " +
                  storageProgram->error());
        storageProgram.reset();
        useStorage = false;
      }
    }
    for (const gl::Program* p :
         {&meshProgram, &skinnedProgram, &skyProgram, &particleProgram, &textProgram, &uiProgram, &indirectProgram}) {
      if (!p->valid()) {
        error = p->error();
        return false;
      }
    }
    return true;
  }

  void setup() {
    glBindTexture(GL_TEXTURE_2D, atlas.id());
    // Atlas rows are one byte per pixel, so with the default alignment of 4 a width that is not a
    // multiple of 4 would be read skewed. The setting stays in force for later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width(), font.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.valid() ? font.pixels().data() : nullptr);
    setTextureParameters(GL_LINEAR, GL_CLAMP_TO_EDGE);

    // These three VAOs are described once, since their buffers keep their names for life; upload()
    // later replaces only the contents. Particles advance per instance, text and UI per vertex.
    glBindVertexArray(particleVao.id());
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer.id());
    constexpr GLsizei ps = sizeof(ParticleInstance);
    attribute(0, 4, GL_FLOAT, ps, offsetof(ParticleInstance, positionSize), 1);
    attribute(1, 4, GL_FLOAT, ps, offsetof(ParticleInstance, color), 1);
    attribute(2, 4, GL_FLOAT, ps, offsetof(ParticleInstance, params), 1);

    glBindVertexArray(textVao.id());
    glBindBuffer(GL_ARRAY_BUFFER, textBuffer.id());
    constexpr GLsizei ts = sizeof(TextVertex);
    attribute(0, 3, GL_FLOAT, ts, offsetof(TextVertex, position));
    attribute(1, 2, GL_FLOAT, ts, offsetof(TextVertex, uv));
    attribute(2, 4, GL_FLOAT, ts, offsetof(TextVertex, color));
    attribute(3, 4, GL_FLOAT, ts, offsetof(TextVertex, outline));

    glBindVertexArray(uiVao.id());
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer.id());
    constexpr GLsizei us = sizeof(UiVertex);
    attribute(0, 2, GL_FLOAT, us, offsetof(UiVertex, position));
    attribute(1, 2, GL_FLOAT, us, offsetof(UiVertex, local));
    attribute(2, 4, GL_FLOAT, us, offsetof(UiVertex, color));
    attribute(3, 4, GL_FLOAT, us, offsetof(UiVertex, shape));
    glBindVertexArray(0);
  }

  void resize(glm::ivec2 wanted) {
    // Storage is reallocated only when the size changes. `size` starts at zero and draw() asks for
    // at least 1x1, so the first frame always gets here and attaches the targets.
    if (wanted == size) return;
    size = wanted;
    glBindRenderbuffer(GL_RENDERBUFFER, msColor.id());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth.id());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_DEPTH24_STENCIL8, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled.id());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor.id());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth.id());

    glBindTexture(GL_TEXTURE_2D, resolvedColor.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setTextureParameters(GL_LINEAR, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved.id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedColor.id(), 0);
  }

  GpuMesh& gpuMesh(int id) {
    if (gpuMeshes.size() <= size_t(id)) gpuMeshes.resize(size_t(id) + 1);
    auto& slot = gpuMeshes[size_t(id)];
    // A hit returns without binding anything, while a rebuild leaves the new VAO bound, so callers
    // bind the VAO themselves. A version change replaces the whole GpuMesh, which deletes the old
    // GL objects and ends any reference to it.
    if (slot && slot->version == meshes.version(id)) return *slot;
    slot = std::make_unique<GpuMesh>();
    const MeshData& data = meshes.get(id);
    glBindVertexArray(slot->vao.id());
    glBindBuffer(GL_ARRAY_BUFFER, slot->vertices.id());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(Vertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding is part of VAO state, so this must happen while the mesh's VAO is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    pointVertices(*slot, 0);
    slot->version = meshes.version(id);
    slot->indexCount = GLsizei(data.indices.size());
    return *slot;
  }

  // Points the bound mesh VAO's vertex attributes `baseVertex` vertices into its buffer.
  void pointVertices(GpuMesh& mesh, GLint baseVertex) {
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices.id());
    constexpr GLsizei vs = sizeof(Vertex);
    // The base is in bytes: a base vertex of 100 moves each pointer by 100 * sizeof(Vertex), so
    // index 0 then fetches vertex 100.
    const size_t base = size_t(baseVertex) * sizeof(Vertex);
    attribute(0, 3, GL_FLOAT, vs, base + offsetof(Vertex, position));
    attribute(1, 3, GL_FLOAT, vs, base + offsetof(Vertex, normal));
    attribute(2, 4, GL_FLOAT, vs, base + offsetof(Vertex, color));
    attribute(3, 2, GL_FLOAT, vs, base + offsetof(Vertex, uv));
    attribute(4, 4, GL_UNSIGNED_BYTE, vs, base + offsetof(Vertex, bones));
    attribute(5, 4, GL_FLOAT, vs, base + offsetof(Vertex, weights));
  }

  void drawInstancedBaseVertex(GpuMesh& mesh, GLsizei count, const void* firstIndex, GLsizei instances,
                               GLint baseVertex) {
#ifdef __EMSCRIPTEN__
    // WebGL 2 has no base-vertex draws: the vertex attributes start at the base instead.
    pointVertices(mesh, baseVertex);
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, firstIndex, instances);
    // The VAO is shared with draws that start at vertex 0, which do not set these pointers again,
    // so the base must be undone at once.
    pointVertices(mesh, 0);
#else
    (void)mesh;
    glDrawElementsInstancedBaseVertex(GL_TRIANGLES, count, GL_UNSIGNED_INT, firstIndex, instances, baseVertex);
#endif
  }

  // Points the instance attributes of the bound VAO at one batch's slice of the instance buffer.
  void pointInstances(uint32_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id());
    constexpr GLsizei is = sizeof(InstanceData);
    // GL 3.3 and GLES 3.0 have no first-instance argument for draws, so the pointers themselves
    // are moved. A batch with firstInstance 10 starts 10 * sizeof(InstanceData) bytes in, and its
    // instance 0 reads element 10.
    const size_t base = size_t(firstInstance) * sizeof(InstanceData);
    for (GLuint column = 0; column < 4; ++column)
      attribute(kInstanceLocation + column, 4, GL_FLOAT, is,
                base + offsetof(InstanceData, model) + column * sizeof(glm::vec4), 1);
    attribute(kInstanceLocation + 4, 4, GL_FLOAT, is, base + offsetof(InstanceData, color), 1);
    attribute(kInstanceLocation + 5, 4, GL_FLOAT, is, base + offsetof(InstanceData, params), 1);
  }

  const gl::Texture* texture(const std::string& name) {
    if (name.empty()) return nullptr;
    // try_emplace makes the entry before the load is tried, so a failed name stays in the map
    // without a texture and is not loaded again. The returned pointer survives later insertions,
    // because unordered_map does not move its elements.
    auto [it, inserted] = textures.try_emplace(name);
    if (inserted) {
      Bitmap image;
      if (loadTextureImage(name, image)) {
        it->second.texture.emplace();
        glBindTexture(GL_TEXTURE_2D, it->second.texture->id());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        setTextureParameters(GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT);
      }
    }
    return it->second.texture ? &*it->second.texture : nullptr;
  }

  void uploadPalette(const FramePlan& plan) {
    if (plan.paletteRows == 0) return;
    glBindTexture(GL_TEXTURE_2D, palette.id());
    // The capacity at least doubles so that a slowly growing crowd of rows does not reallocate
    // each frame. From 0, a plan with 130 rows goes 64, 128, 256; from 64, one with 65 rows goes
    // to 128. The contents are lost on growth, but the rows in use are uploaded right after.
    if (plan.paletteRows > paletteCapacity) {
      paletteCapacity = std::max(64, paletteCapacity * 2);
      while (paletteCapacity < plan.paletteRows) paletteCapacity *= 2;
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kMaxBones * 3, paletteCapacity, 0, GL_RGBA, GL_FLOAT, nullptr);
      setTextureParameters(GL_NEAREST, GL_CLAMP_TO_EDGE);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMaxBones * 3, plan.paletteRows, GL_RGBA, GL_FLOAT, plan.palette.data());
  }

  void sceneUniforms(const gl::Program& p, const DrawList& list) {
    const Environment& e = list.environment;
    glUseProgram(p.id());
    glUniformMatrix4fv(p.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(list.camera.viewProjection()));
    glUniform3fv(p.uniform("uLightDirection"), 1, glm::value_ptr(glm::normalize(e.lightDirection)));
    glUniform3fv(p.uniform("uLightColor"), 1, glm::value_ptr(e.lightColor));
    glUniform3fv(p.uniform("uAmbient"), 1, glm::value_ptr(e.ambient));
    glUniform3fv(p.uniform("uFogColor"), 1, glm::value_ptr(e.fogColor));
    // Keeps the end at least 0.01 beyond the start, so the range never has zero length: 20 to 20
    // is sent as 20 to 20.01.
    glUniform2f(p.uniform("uFogRange"), e.fogStart, std::max(e.fogEnd, e.fogStart + 0.01f));
    glUniform3fv(p.uniform("uCameraPosition"), 1, glm::value_ptr(list.camera.position));
    glUniform1i(p.uniform("uTexture"), 0);
    glUniform1i(p.uniform("uPalette"), 1);
  }

  void drawSky(const DrawList& list) {
    // With the depth test off, depth writes are off too, so the sky leaves the cleared depth
    // untouched and later geometry covers it. The three vertices come from no buffer; the empty
    // VAO is bound because core profiles refuse to draw without one.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(skyProgram.id());
    const glm::mat4 inverse = glm::inverse(list.camera.viewProjection());
    glUniformMatrix4fv(skyProgram.uniform("uInverseViewProjection"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(skyProgram.uniform("uSkyTop"), 1, glm::value_ptr(list.environment.skyTop));
    glUniform3fv(skyProgram.uniform("uSkyHorizon"), 1, glm::value_ptr(list.environment.skyHorizon));
    glBindVertexArray(emptyVao.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  void drawBatches(const DrawList& list, const FramePlan& plan, size_t begin, size_t end) {
    const gl::Program* current = nullptr;
    for (size_t i = begin; i < end; ++i) {
      const DrawBatch& b = plan.batches[i];
      const gl::Program& program = b.skinned ? skinnedProgram : meshProgram;
      // Scene uniforms belong to a program and are the same for the whole frame, so they are sent
      // only when the program changes. Material uniforms follow for each batch.
      if (&program != current) {
        sceneUniforms(program, list);
        current = &program;
      }
      const Material& m = list.materials->get(b.material);
      applyMaterial(program, m);
      // Only the blend factors are chosen here; draw() turns blending on or off around the range.
      // Additive adds the source scaled by its alpha and keeps the destination in full, while
      // other blended modes fade the destination by one minus alpha.
      if (m.blend != BlendMode::Opaque)
        glBlendFunc(GL_SRC_ALPHA, m.blend == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      GpuMesh& mesh = gpuMesh(b.mesh);
      glBindVertexArray(mesh.vao.id());
      pointInstances(b.firstInstance);
      glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.instanceCount));
    }
  }

  // Texture and shading switches of a material, shared by the mesh and the indirect passes.
  void applyMaterial(const gl::Program& program, const Material& m) {
    // Unit 0 must be active before texture() runs, since a first load binds the new texture to the
    // active unit and would otherwise displace the palette on unit 1 or the atlas on unit 2.
    glActiveTexture(GL_TEXTURE0);
    const gl::Texture* tex = texture(m.texture);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->id() : 0);
    glUniform1i(program.uniform("uUseTexture"), tex ? 1 : 0);
    glUniform1f(program.uniform("uTextureScale"), m.textureScale);
    glUniform1i(program.uniform("uVertexColors"), m.vertexColors ? 1 : 0);
    glUniform1i(program.uniform("uUnlit"), m.unlit ? 1 : 0);
  }

  // The device copy of a game buffer, refreshed when its version moved.
  GLuint deviceBuffer(const GpuBuffer& source, GLenum target) {
    GpuStore& store = gpuBuffers[source.id()];
    store.lastUsed = frameNumber;
    // The buffer is bound to `target` only when it is uploaded, so callers must bind the returned
    // name themselves. A new entry starts at version 0 and is filled once the source's version
    // differs from that.
    if (store.version != source.version()) {
      glBindBuffer(target, store.buffer.id());
      glBufferData(target, GLsizeiptr(source.sizeBytes()), source.bytes(), GL_STATIC_DRAW);
      store.version = source.version();
    }
    return store.buffer.id();
  }

  // Buffers no frame has named for a second are gone on the game's side (released or rebuilt).
  void dropStaleBuffers() {
    constexpr uint64_t kGrace = 60;
    // Time is counted in drawn frames. A buffer last used in frame 100 is erased when frameNumber
    // reaches 161, which deletes its GL buffer; if it is named again later, deviceBuffer() makes a
    // new copy.
    for (auto it = gpuBuffers.begin(); it != gpuBuffers.end();)
      it = frameNumber - it->second.lastUsed > kGrace ? gpuBuffers.erase(it) : std::next(it);
  }

  void drawIndirect(const DrawList& list, const FramePlan& plan) {
    for (const IndirectBatch& b : plan.indirect) {
      const IndirectDraw& d = list.indirect[b.draw];
      const gl::Program& program = useStorage ? *storageProgram : indirectProgram;
      sceneUniforms(program, list);
      const Material& m = list.materials->get(d.material);
      applyMaterial(program, m);
      glUniform4fv(program.uniform("uColor"), 1, glm::value_ptr(m.color));
      GpuMesh& mesh = gpuMesh(d.mesh);
      glBindVertexArray(mesh.vao.id());
      // The mesh batches' per-instance attributes of this VAO would be read past their end.
      for (GLuint location = kInstanceLocation; location < kInstanceLocation + 6; ++location)
        glDisableVertexAttribArray(location);
      const GLuint positions = deviceBuffer(*d.positions, useStorage ? GL_SHADER_STORAGE_BUFFER : GL_ARRAY_BUFFER);
      const void* firstIndex = reinterpret_cast<const void*>(size_t(b.firstIndex) * sizeof(uint32_t));
      [[maybe_unused]] const auto args = d.arguments->elements<uint32_t>();
      if (useStorage) {
#ifndef __EMSCRIPTEN__
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, positions);
        // The planner clamped the count to the positions held; only arguments that passed
        // unchanged go to the GPU as they are.
        if (args[1] == b.instanceCount && args[4] == 0) {
          glBindBuffer(GL_DRAW_INDIRECT_BUFFER, deviceBuffer(*d.arguments, GL_DRAW_INDIRECT_BUFFER));
          glDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT, nullptr);
          glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        } else {
          drawInstancedBaseVertex(mesh, GLsizei(b.indexCount), firstIndex, GLsizei(b.instanceCount), b.baseVertex);
        }
#endif
      } else {
        glBindBuffer(GL_ARRAY_BUFFER, positions);
        attribute(kInstanceLocation, 4, GL_FLOAT, 16, 0, 1);
        if (b.baseVertex == 0) {
          glDrawElementsInstanced(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT, firstIndex,
                                  GLsizei(b.instanceCount));
        } else {
          drawInstancedBaseVertex(mesh, GLsizei(b.indexCount), firstIndex, GLsizei(b.instanceCount), b.baseVertex);
        }
      }
    }
  }

  void drawParticles(const DrawList& list, const FramePlan& plan) {
    if (plan.particles.empty()) return;
    upload(GL_ARRAY_BUFFER, particleBuffer, plan.particles);
    glUseProgram(particleProgram.id());
    const glm::mat4& view = list.camera.view;
    // glm matrices are indexed by column, then row, so these pick the first and second rows of the
    // view's rotation: the camera's right and up axes in world space. The shader needs them to
    // turn each four-vertex quad towards the camera.
    const glm::vec3 right{view[0][0], view[1][0], view[2][0]}, up{view[0][1], view[1][1], view[2][1]};
    glUniformMatrix4fv(particleProgram.uniform("uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(list.camera.viewProjection()));
    glUniform3fv(particleProgram.uniform("uCameraRight"), 1, glm::value_ptr(right));
    glUniform3fv(particleProgram.uniform("uCameraUp"), 1, glm::value_ptr(up));
    glBindVertexArray(particleVao.id());
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(plan.particles.size()));
  }

  void drawTexts(const DrawList& list, const FramePlan& plan) {
    if (plan.textVertices.empty()) return;
    upload(GL_ARRAY_BUFFER, textBuffer, plan.textVertices);
    glUseProgram(textProgram.id());
    glUniformMatrix4fv(textProgram.uniform("uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(list.camera.viewProjection()));
    glUniform1i(textProgram.uniform("uAtlas"), 2);
    glBindVertexArray(textVao.id());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(plan.textVertices.size()));
  }

  void drawUi(const UiBatch& ui) {
    if (ui.vertices().empty()) return;
    upload(GL_ARRAY_BUFFER, uiBuffer, ui.vertices());
    glUseProgram(uiProgram.id());
    glUniform2f(uiProgram.uniform("uScreen"), ui.screenSize().x, ui.screenSize().y);
    glUniform1i(uiProgram.uniform("uAtlas"), 2);
    glBindVertexArray(uiVao.id());
    glEnable(GL_SCISSOR_TEST);
    // The UI is laid out in its own pixel space; scale it onto the frame.
    const glm::vec2 scale = glm::vec2(size) / glm::max(ui.screenSize(), glm::vec2(1.0f));
    for (const UiCommand& c : ui.commands()) {
      if (c.vertexCount == 0) continue;
      // UI clips count from the top, GL scissors from the bottom, so the box starts at its lower
      // edge. With a 720x1280 UI on a 360x640 frame the scale is 0.5, and a clip at y 100 with
      // height 200 gives 640 - 300 * 0.5 = 490 and a height of 100.
      glScissor(GLint(c.clip.x * scale.x), GLint(float(size.y) - (c.clip.y + c.clip.h) * scale.y),
                GLsizei(c.clip.w * scale.x + 0.5f), GLsizei(c.clip.h * scale.y + 0.5f));
      glDrawArrays(GL_TRIANGLES, GLint(c.firstVertex), GLsizei(c.vertexCount));
    }
    // The scissor also limits clears and blits, so left on it would cut the next clear, resolve
    // and present down to the last UI clip.
    glDisable(GL_SCISSOR_TEST);
  }

  void draw(const DrawList& list, const FramePlan& plan) {
    // A zero or negative viewport becomes at least 1x1, so the targets get storage and the UI
    // scale stays above zero.
    resize(glm::max(list.camera.viewport, glm::ivec2(1)));
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled.id());
    glViewport(0, 0, size.x, size.y);
    // Depth clears obey the depth mask, so writes must be on before glClear or the last frame's
    // depth would remain.
    glDepthMask(GL_TRUE);
    glClearColor(list.environment.fogColor.r, list.environment.fogColor.g, list.environment.fogColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    drawSky(list);

    // All batches' instances go up in one buffer; pointInstances() then selects the slice of each
    // batch.
    upload(GL_ARRAY_BUFFER, instanceBuffer, plan.instances);
    // Units have fixed roles during a frame: 0 for the material texture, 1 for the bone palette, 2
    // for the font atlas. The palette is bound again at the end because uploadPalette() returns
    // early without binding when there are no rows.
    glActiveTexture(GL_TEXTURE1);
    uploadPalette(plan);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, atlas.id());
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, palette.id());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // A mirrored camera (x to the right while looking down +z) turns the winding around.
    glFrontFace(glm::determinant(glm::mat3(list.camera.viewProjection())) > 0.0f ? GL_CW : GL_CCW);
    drawBatches(list, plan, 0, plan.firstBlendedBatch);
    drawIndirect(list, plan);
    ++frameNumber;
    dropStaleBuffers();

    glEnable(GL_BLEND);
    // Blended surfaces are still hidden by opaque ones through the depth test, but write no depth,
    // so they do not hide each other. Culling is off, which shows their back faces too.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    drawBatches(list, plan, plan.firstBlendedBatch, plan.batches.size());
    // The last blended batch may have left additive factors set, so normal blending is restored
    // for particles and texts.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawParticles(list, plan);
    drawTexts(list, plan);
    glDisable(GL_DEPTH_TEST);
    // Separate alpha factors keep an opaque frame opaque under the UI: with source alpha 0.5 over
    // 1, alpha becomes 0.5 + 0.5 = 1, where the plain factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawUi(list.ui);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
  }

  // Waits, on a software rasterizer, for the frame's drawing to finish.
  void resolve() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.id());
    // A multisampled source cannot be scaled while it is resolved, so both rectangles have the
    // same size; present() does any scaling from the resolved image.
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved.id());
  }
};

// Returns null, after logging the reason, when a required shader does not build; callers must
// check. The mesh library and the font are kept by reference and must outlive the renderer.
std::unique_ptr<GlRenderer> GlRenderer::create(const MeshLibrary& meshes, const FontAtlas& font) {
  auto impl = std::make_unique<Impl>(meshes, font);
  std::string error;
  if (!impl->valid(error)) {
    Log::error("render: shader build failed: " + error);
    return nullptr;
  }
  impl->setup();
  return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl), meshes, font));
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl, const MeshLibrary& meshes, const FontAtlas& font)
    : impl_(std::move(impl)), planner_(meshes, font) {}

// Defined here because destroying impl_ needs the complete Impl type.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::usesStorageBuffers() const { return impl_->useStorage; }

void GlRenderer::preferInstancedAttributes(bool prefer) {
  // Turning the preference off brings storage buffers back only if their program was built, so
  // this can be called on a context without them. It takes effect at the next draw.
  impl_->useStorage = !prefer && impl_->storageProgram.has_value();
}

void GlRenderer::render(const DrawList& list) {
  submit(list);
  resolve();
}

void GlRenderer::submit(const DrawList& list) {
  // The plan refers back to this list by index, for example for indirect draws, so both must be
  // passed on together. The result stays in the multisampled target until resolve().
  planner_.plan(list, plan_);
  impl_->draw(list, plan_);
}

void GlRenderer::resolve() { impl_->resolve(); }

void GlRenderer::bindFrameTarget() {
  // Drawing after this call lands on top of the resolved frame and appears in present() and
  // readPixels(). It must come after resolve(), whose blit overwrites the whole image.
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->resolved.id());
  glViewport(0, 0, impl_->size.x, impl_->size.y);
}

void GlRenderer::present(glm::ivec2 windowSize) {
  const glm::ivec2 frame = impl_->size;
  // The size is zero until the first draw, so there is nothing to show yet and the divisions below
  // would be by zero.
  if (frame.x <= 0 || frame.y <= 0) return;
  // The smaller ratio fits the whole frame and leaves black bars on the other axis. A 720x1280
  // frame in a 1920x1080 window gets min(2.67, 0.84375), so it is shown as 607x1080, starting 656
  // pixels from the left.
  const float scale = std::min(float(windowSize.x) / float(frame.x), float(windowSize.y) / float(frame.y));
  const glm::ivec2 shown = glm::ivec2(glm::vec2(frame) * scale);
  const glm::ivec2 offset = (windowSize - shown) / 2;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, windowSize.x, windowSize.y);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->resolved.id());
  glBlitFramebuffer(0, 0, frame.x, frame.y, offset.x, offset.y, offset.x + shown.x, offset.y + shown.y,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Bitmap GlRenderer::readPixels() {
  Bitmap image;
  image.width = impl_->size.x;
  image.height = impl_->size.y;
  image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->resolved.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  // GL rows run bottom-up; images top-down.
  const size_t stride = size_t(image.width) * 4;
  // Rows are swapped in pairs from the outside in, which needs no second buffer. With a height of
  // 5, rows 0 and 4 and rows 1 and 3 change places and row 2 stays.
  for (int y = 0; y < image.height / 2; ++y)
    std::swap_ranges(image.rgba.begin() + long(size_t(y) * stride), image.rgba.begin() + long(size_t(y + 1) * stride),
                     image.rgba.begin() + long(size_t(image.height - 1 - y) * stride));
  return image;
}

}  // namespace platform
