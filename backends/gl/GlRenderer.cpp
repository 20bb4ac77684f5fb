/*
 * Draws the game's picture with OpenGL: the 3D scene goes into an offscreen target at the render
 * scale, is stretched over the window, and the interface quads are laid over it at full
 * resolution. Init has to succeed first, because it builds the programs, vertex arrays and font
 * atlas that the drawing methods use. DrawFrame turns the registry into a draw list, passes it to
 * DrawScene, then runs DrawUi and takes a screenshot if one was asked for earlier. RenderCamera
 * takes the same DrawScene path for a camera with its own texture and reads the pixels back into
 * memory.
 */
#include "backends/gl/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "backends/gl/Shaders.h"
#include "engine/image/image.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"

namespace backends::gl {
namespace {

// Returns 0 and fills `error` on failure; on success `error` is left as it was. GLSL wants
// #version ahead of everything else, so the version text goes in as the first source string and
// the body as the second.
GLuint Compile(GLenum kind, const char* body, std::string& error) {
    const char* parts[2] = {PRISM_GLSL_VERSION, body};
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 if either stage or the link fails, after deleting whatever it had created, so a caller
// only ever owns a finished program.
GLuint Link(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it: GL frees it together with the program, so the
    // shader names need not be kept.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A name the linked program does not use gives -1, and the glUniform calls silently ignore that
// location, so a misspelt name shows no error.
GLint U(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// The mesh shader's surface pattern input (iPattern).
constexpr GLuint kPatternAttribute = 8;

// While a buffer is bound, GL reads the pointer argument of the attribute calls as a byte offset
// into it; this makes the cast.
const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Instance attributes 2..8 of the mesh shader, starting at `first` instance in the buffer.
void PointInstances(std::size_t first) {
    // Needs the shape's vertex array and the instance buffer both bound: each pointer call stores
    // the current GL_ARRAY_BUFFER in the current vertex array.
    const GLsizei stride = sizeof(engine::MeshInstance);
    const std::size_t base = first * sizeof(engine::MeshInstance);
    // A mat4 input takes four locations, one per column: 2, 3, 4 and 5 at bytes 0, 16, 32 and 48.
    // No offsetof is added here, so the matrix has to stay the first member of MeshInstance.
    for (int i = 0; i < 4; ++i) {
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + sizeof(glm::vec4) * i));
    }
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + offsetof(engine::MeshInstance, color)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + offsetof(engine::MeshInstance, params)));
    glVertexAttribPointer(kPatternAttribute, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + offsetof(engine::MeshInstance, pattern)));
}

// glReadPixels delivers the bottom row first, while images start at the top. Row y trades places
// with row h - 1 - y; with h = 5 that swaps 0 with 4 and 1 with 3, and the middle row stays.
void FlipRows(std::vector<uint8_t>& rgba, int w, int h) {
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = rgba.data() + row * y;
        uint8_t* b = rgba.data() + row * (h - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

}  // namespace

// The GL context used by Init must still be current here. Without a completed Init this body makes
// no GL call.
GlRenderer::~GlRenderer() {
    if (!ready_) return;
    ReleaseTarget(sceneTarget_);
    for (Mesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    GLuint buffers[] = {instanceVbo_, particleCornerVbo_, particleVbo_, uiVbo_};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {emptyVao_, particleVao_, uiVao_};
    glDeleteVertexArrays(3, vaos);
    glDeleteTextures(1, &atlas_);
    for (GLuint p : {meshProgram_, skyProgram_, blitProgram_, particleProgram_, uiProgram_}) glDeleteProgram(p);
}

// Returns false only when a shader program fails; a font that does not load is logged and the
// renderer still starts.
bool GlRenderer::Init(const std::string& fontPath, std::string& error) {
    meshProgram_ = Link(shaders::kMeshVertex, shaders::kMeshFragment, error);
    // Each program is linked only if the one before it succeeded, so `error` keeps the first
    // failure and testing the last program covers all five.
    skyProgram_ = meshProgram_ ? Link(shaders::kFullscreenVertex, shaders::kSkyFragment, error) : 0;
    blitProgram_ = skyProgram_ ? Link(shaders::kFullscreenVertex, shaders::kBlitFragment, error) : 0;
    particleProgram_ = blitProgram_ ? Link(shaders::kParticleVertex, shaders::kParticleFragment, error) : 0;
    uiProgram_ = particleProgram_ ? Link(shaders::kUiVertex, shaders::kUiFragment, error) : 0;
    if (!uiProgram_) return false;

    // Created before the loop because every shape's vertex array records this one shared buffer as
    // the source of its instance attributes.
    glGenBuffers(1, &instanceVbo_);
    for (std::size_t s = 0; s < engine::kMeshShapeCount; ++s) {
        const engine::MeshData data = engine::BuildShapeMesh(static_cast<engine::MeshShape>(s));
        // The shape's enum value is the index here and in the draw list's groups, which is how
        // DrawScene pairs instances with their mesh.
        Mesh& m = meshes_[s];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(engine::MeshVertex)), data.vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(engine::MeshVertex), Offset(offsetof(engine::MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(engine::MeshVertex), Offset(offsetof(engine::MeshVertex, normal)));
        glGenBuffers(1, &m.ibo);
        // The index buffer binding belongs to the vertex array, so it is made while m.vao is
        // bound; DrawScene then binds the vertex array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)), data.indices.data(),
                     GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        // Attributes 0 and 1 keep reading m.vbo, since they recorded it when their pointers were
        // set; only the pointers set from here on use the instance buffer.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        for (int a = 2; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            // A divisor of 1 advances the attribute once per instance instead of once per vertex.
            // The vertex array remembers this, so DrawScene only has to move the pointers.
            glVertexAttribDivisor(a, 1);
        }
        glEnableVertexAttribArray(kPatternAttribute);
        glVertexAttribDivisor(kPatternAttribute, 1);
        PointInstances(0);
    }
    // The core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes, as in the sky and blit passes.
    glGenVertexArrays(1, &emptyVao_);

    // Particles: a unit quad's corners, and per particle its position, size and colour.
    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    glGenBuffers(1, &particleCornerVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particleCornerVbo_);
    // Two triangles forming a square of side 1 around the origin; their six vertices are the count
    // DrawScene passes for each particle.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(engine::ParticleInstance), Offset(0));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(engine::ParticleInstance), Offset(offsetof(engine::ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    // Only the layout is set now. DrawUi refills the same buffer name each time, so these pointers
    // stay valid when its storage changes size.
    glGenBuffers(1, &uiVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, shape)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, radius)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, pattern)));
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, blur)));
    glBindVertexArray(0);

    std::string fontError;
    if (!font_.Load(fontPath, fontError)) engine::log::Warning("No interface font: " + fontError);
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Atlas pixels are one byte each and rows follow one another without padding; GL's default
    // alignment of 4 would expect padding at any width not divisible by four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (font_.loaded()) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, font_.atlas().data());
    } else {
        // Without a font, one white texel keeps the texture complete, and every lookup in it reads
        // 1.0 in red wherever the coordinates fall.
        const unsigned char white = 255;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Set last, because the drawing and capture methods take it as the sign that every GL object
    // above exists.
    ready_ = true;
    return true;
}

// Makes `t` a complete target of exactly w x h. An unchanged size returns at once, so storage is
// allocated again only after a resize; on failure `t` is left empty.
bool GlRenderer::EnsureTarget(Target& t, int w, int h) {
    if (t.fbo && t.width == w && t.height == h) return true;
    ReleaseTarget(t);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // Checked after the old target is gone, so a refused size does not leave a target of the
    // previous size behind.
    if (w <= 0 || h <= 0 || w > maxSize || h > maxSize) return false;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves the default framebuffer bound, so callers bind t.fbo themselves before drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.width = w;
    t.height = h;
    if (!ok) ReleaseTarget(t);
    return ok;
}

// Resetting the struct clears the names, so a second call does nothing and EnsureTarget sees that
// it has to build again.
void GlRenderer::ReleaseTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

void GlRenderer::DrawSky(const engine::DrawList& list, engine::Engine& engine) {
    // After the opaque meshes, at the far plane: only the pixels they leave are shaded.
    const engine::RenderSettings& rs = engine.renderSettings();
    const engine::FogSettings& fog = engine.fog();
    glEnable(GL_DEPTH_TEST);
    // The cleared depth is 1.0, the same as the far plane, so GL_LESS would reject the sky
    // everywhere.
    glDepthFunc(GL_LEQUAL);
    // Depth writes stay off on return; DrawScene turns them on again at its end.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    // The inverse takes points on the screen back to world space, which is how a screen-filling
    // triangle can be coloured by viewing direction.
    glUniformMatrix4fv(U(skyProgram_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(glm::inverse(list.projection * list.view)));
    glUniform3fv(U(skyProgram_, "uHorizon"), 1, glm::value_ptr(glm::vec3(fog.color)));
    glUniform3fv(U(skyProgram_, "uTop"), 1, glm::value_ptr(glm::vec3(rs.skyTop)));
    glUniform3fv(U(skyProgram_, "uBottom"), 1, glm::value_ptr(glm::vec3(rs.skyBottom)));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    CountDraw();
    glEnable(GL_CULL_FACE);
}

// Draws into whichever framebuffer the caller has bound, in the order opaque meshes, sky,
// transparent meshes, particles. Each later step relies on the depth the opaque meshes wrote.
void GlRenderer::DrawScene(const engine::DrawList& list, engine::Engine& engine, int w, int h) {
    const engine::RenderSettings& rs = engine.renderSettings();
    const engine::FogSettings& fog = engine.fog();
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind counter-clockwise seen from outside in our left-handed world; the view's
    // mirror to GL's eye space turns that clockwise on screen.
    glFrontFace(GL_CW);
    // glClear obeys the depth mask, so writing has to be on before the clear. Colour is not
    // cleared, as the sky fills the pixels the meshes leave.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);

    const glm::mat4 viewProj = list.projection * list.view;
    // Meshes: every instance of the frame in one buffer, one draw per shape and pass.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    instanceScratch_.clear();
    // Opaque groups go first, then transparent ones, each in shape order. The draw loop below
    // walks the same order, so changing one means changing the other.
    for (const auto& v : list.opaque) instanceScratch_.insert(instanceScratch_.end(), v.begin(), v.end());
    for (const auto& v : list.transparent) instanceScratch_.insert(instanceScratch_.end(), v.begin(), v.end());
    stats_.instances += instanceScratch_.size();
    stats_.culled += list.culled;
    if (!instanceScratch_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // Giving the buffer fresh storage before filling it lets the driver avoid waiting for
        // earlier draws that still read the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceScratch_.size() * sizeof(engine::MeshInstance)), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instanceScratch_.size() * sizeof(engine::MeshInstance)),
                        instanceScratch_.data());
        glUseProgram(meshProgram_);
        glUniformMatrix4fv(U(meshProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(U(meshProgram_, "uLightDir"), 1, glm::value_ptr(glm::normalize(rs.lightDirection)));
        glUniform3fv(U(meshProgram_, "uLightColor"), 1, glm::value_ptr(glm::vec3(rs.lightColor)));
        glUniform3fv(U(meshProgram_, "uAmbientSky"), 1, glm::value_ptr(glm::vec3(rs.ambientSky)));
        glUniform3fv(U(meshProgram_, "uAmbientGround"), 1, glm::value_ptr(glm::vec3(rs.ambientGround)));
        glUniform3fv(U(meshProgram_, "uFogColor"), 1, glm::value_ptr(glm::vec3(fog.color)));
        glUniform3f(U(meshProgram_, "uFog"), fog.start, fog.end, fog.enabled ? 1.0f : 0.0f);
        glUniform3fv(U(meshProgram_, "uCameraPos"), 1, glm::value_ptr(list.cameraPosition));
        // Wrapping each hour keeps the float fine enough for smooth motion: near 3600 its steps
        // are about 0.00024 s, but near 1,000,000 they would be 0.0625 s. The value jumps back to
        // 0 at each wrap.
        glUniform1f(U(meshProgram_, "uTime"), static_cast<float>(std::fmod(engine.clock().realtimeSinceStartup(), 3600.0)));
        // Index of the next group's first instance in the shared buffer. With opaque groups of 3
        // and 2 and a transparent group of 4, the draws start at 0, 3 and 5.
        std::size_t first = 0;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                // The sky comes between the passes so that transparent meshes blend over it.
                // DrawSky selects its own program, hence the mesh program is chosen again.
                DrawSky(list, engine);
                glUseProgram(meshProgram_);
                glEnable(GL_BLEND);
                // Colour is mixed by source alpha, while the factors ZERO and ONE keep the alpha
                // already in the target, which RenderCamera reads back with the colour.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
                // Transparent meshes are still tested against opaque depth but write none, so they
                // cannot hide one another or the particles.
                glDepthMask(GL_FALSE);
            }
            const auto& groups = pass == 0 ? list.opaque : list.transparent;
            for (std::size_t s = 0; s < engine::kMeshShapeCount; ++s) {
                const std::size_t n = groups[s].size();
                if (n == 0) continue;
                glBindVertexArray(meshes_[s].vao);
                // The instanced draw has no argument for a first instance, so the pointers are
                // moved instead. This relies on instanceVbo_ still being bound: neither binding a
                // vertex array nor DrawSky changes GL_ARRAY_BUFFER.
                PointInstances(first);
                glDrawElementsInstanced(GL_TRIANGLES, meshes_[s].indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(n));
                CountDraw();
                first += n;
            }
        }
    }

    // With no mesh instances the pass loop never ran, and the sky inside it was not drawn.
    if (instanceScratch_.empty()) DrawSky(list, engine);

    if (!list.particles.empty()) {
        // Billboards are built in eye space, so they face the camera either way round.
        glDisable(GL_CULL_FACE);
        // Blending and the depth mask are set again because the transparent pass that would have
        // set them is skipped in a scene without meshes.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDepthMask(GL_FALSE);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.particles.size() * sizeof(engine::ParticleInstance)),
                     list.particles.data(), GL_STREAM_DRAW);
        glUseProgram(particleProgram_);
        glUniformMatrix4fv(U(particleProgram_, "uView"), 1, GL_FALSE, glm::value_ptr(list.view));
        glUniformMatrix4fv(U(particleProgram_, "uProj"), 1, GL_FALSE, glm::value_ptr(list.projection));
        glBindVertexArray(particleVao_);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.particles.size()));
        CountDraw();
        stats_.particles += list.particles.size();
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // DrawFrame's blit does not touch culling itself, so leaving it off lets the full-screen
    // triangle through whichever way it winds.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

// Draws the quads gathered in ui_ into the bound framebuffer with one call. There is no depth
// test, so later vertices cover earlier ones.
void GlRenderer::DrawUi(int w, int h) {
    const auto& v = ui_.vertices();
    if (v.empty()) return;
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Unlike the scene passes, this adds up coverage in the target's alpha: 0.5 drawn over 0.5
    // gives 0.5 + 0.5 * 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform2f(U(uiProgram_, "uScreen"), static_cast<float>(w), static_cast<float>(h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glUniform1i(U(uiProgram_, "uAtlas"), 0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    CountDraw();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void GlRenderer::DrawFrame(engine::RenderRegistry& registry, int fbWidth, int fbHeight) {
    // The counts and the size are stored before the early return, so ReadScreen refuses to read
    // after a frame of zero size.
    stats_ = FrameStats{};
    width_ = fbWidth;
    height_ = fbHeight;
    if (!ready_ || fbWidth <= 0 || fbHeight <= 0) return;
    engine::Engine& engine = registry.engine();
    const float scale = std::clamp(engine.renderSettings().renderScale, 0.1f, 1.0f);
    // Rounded to the nearest pixel and never below one: 1279 at scale 0.5 gives 640, and a width
    // of 1 at scale 0.1 would round to 0 but becomes 1.
    const int sw = std::max(1, static_cast<int>(static_cast<float>(fbWidth) * scale + 0.5f));
    const int sh = std::max(1, static_cast<int>(static_cast<float>(fbHeight) * scale + 0.5f));
    stats_.sceneWidth = sw;
    stats_.sceneHeight = sh;
    const auto listStart = std::chrono::steady_clock::now();
    // The aspect ratio comes from the window, not from the rounded scene size, since the scene is
    // stretched to the window's shape in the end.
    engine::BuildDrawList(registry, registry.mainCamera(), static_cast<float>(fbWidth) / static_cast<float>(fbHeight), list_);
    stats_.listMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - listStart).count();

    if (EnsureTarget(sceneTarget_, sw, sh)) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget_.fbo);
        DrawScene(list_, engine, sw, sh);
        // Scaled up to the window.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fbWidth, fbHeight);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(blitProgram_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneTarget_.color);
        glUniform1i(U(blitProgram_, "uScene"), 0);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        CountDraw();
    } else {
        // If the offscreen target cannot be made, the scene is drawn straight into the window at
        // full size, without the render scale.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        DrawScene(list_, engine, fbWidth, fbHeight);
    }
    // Drawn after the scene is stretched, so text and edges keep the window's full resolution.
    DrawUi(fbWidth, fbHeight);

    // Read after the interface is drawn, so the picture includes it, and within the same frame, as
    // a buffer swap may leave the window's contents undefined.
    if (!pendingCapture_.empty()) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        const std::string path = std::move(pendingCapture_);
        // The request is dropped before the attempt, so a failed capture is logged once rather
        // than tried again every frame. A moved-from string has no promised value, hence the
        // explicit clear.
        pendingCapture_.clear();
        if (ReadScreen(rgba, w, h)) {
            const std::vector<uint8_t> png = engine::image::EncodePng(engine::image::Image(w, h, std::move(rgba)));
            if (png.empty() || !engine::platform::WriteFileAtomic(path, png.data(), png.size())) {
                engine::log::Error("Cannot write the screenshot " + path);
            }
        }
    }
}

// Fills `rgba` with the window's pixels, four bytes each, top row first, at the size last given to
// DrawFrame. Returns false, leaving the outputs alone, when that size is not positive.
bool GlRenderer::ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (width_ <= 0 || height_ <= 0) return false;
    width = width_;
    height = height_;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    FlipRows(rgba, width, height);
    return true;
}

// Renders the camera at once into its texture's pixels, top row first, using a temporary target of
// the texture's size. glReadPixels waits for the GPU to finish, so each call stalls the caller. It
// returns false without touching the pixels if the target cannot be made.
bool GlRenderer::RenderCamera(engine::Camera& camera) {
    engine::RenderTexture* target = camera.targetTexture;
    engine::RenderRegistry* registry = camera.engine().FindService<engine::RenderRegistry>();
    if (!ready_ || !target || !registry) return false;
    Target t;
    if (!EnsureTarget(t, target->width(), target->height())) return false;
    // A list of its own leaves list_, the one DrawFrame fills, as it was.
    engine::DrawList list;
    engine::BuildDrawList(*registry, &camera, static_cast<float>(target->width()) / static_cast<float>(target->height()), list);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    // These draws are added to the counts in stats_, which only DrawFrame resets.
    DrawScene(list, camera.engine(), t.width, t.height);
    auto& pixels = target->mutablePixels();
    pixels.assign(static_cast<std::size_t>(t.width) * t.height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FlipRows(pixels, t.width, t.height);
    ReleaseTarget(t);
    return true;
}

// Only notes the path; the next DrawFrame that draws takes the picture. True therefore means
// accepted, not written, and a second request before that frame replaces the first. An empty path
// is refused because it stands for no request.
bool GlRenderer::CaptureScreenshot(const std::string& path) {
    if (!ready_ || path.empty()) return false;
    pendingCapture_ = path;
    return true;
}

}  // namespace backends::gl
