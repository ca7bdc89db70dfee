// Inside the shell only: the single window's GL state and the objects behind the public
// handles. Includes the GL header, so nothing outside src/shell may include this file.
#pragma once

#include "shell/draw.h"
#include "shell/text.h"
#include "shell/types.h"

// The GL entry points: the system library's own, or a loader's, by backend.
#include "gl_api.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace qlm::shell {

// Every GL object remembers the window it was made in; once that window is gone its
// handle is dead and must not be deleted in whatever context is current later.
std::uint64_t context_generation();
bool context_alive(std::uint64_t generation);

struct TextureObject {
    GLuint id = 0;
    int width = 0;
    int height = 0;
    std::uint64_t generation = 0;
    bool has_white = false;  // a white block that shapes can sample, so they share the batch
    Vec2 white_uv;
    // A render target's colour: blending into a target cleared to transparent leaves colours
    // already multiplied by their alpha, so they must not be multiplied again when drawn.
    bool premultiplied = false;
};

struct TargetObject {
    GLuint framebuffer = 0;     // where drawing goes
    GLuint colour_buffer = 0;   // multisampled colour renderbuffer (samples > 1)
    GLuint depth_buffer = 0;
    GLuint resolve_framebuffer = 0;  // holds `texture` when multisampled
    int width = 0;
    int height = 0;
    int samples = 1;
    std::uint64_t generation = 0;
    Texture texture;
};

struct UniformSlot {
    std::string name;
    GLint location = -1;
    GLenum type = 0;
    float values[16] = {};
    bool set = false;
};

struct MaterialObject {
    GLuint program = 0;
    GLint projection = -1;
    GLint model = -1;
    GLint sampler = -1;
    std::uint64_t generation = 0;
    std::vector<UniformSlot> uniforms;
};

struct ShellAccess {
    static TextureObject* of(const Texture& t) { return t.object_.get(); }
    static TargetObject* of(const RenderTarget& t) { return t.object_.get(); }
    static MaterialObject* of(const Material& m) { return m.object_.get(); }
    static FontObject* of(const Font& f) { return f.object_.get(); }
    static Texture make_texture(std::unique_ptr<TextureObject> o);
    static RenderTarget make_target(std::unique_ptr<TargetObject> o);
    static Material make_material(std::unique_ptr<MaterialObject> o);
    static Font make_font(std::unique_ptr<FontObject> o);
};

// What each kind of object holds on the GPU, freed while its window is still current.
void release_gpu(TextureObject& texture);
void release_gpu(TargetObject& target);
void release_gpu(MaterialObject& material);

template <typename Object>
void GpuDelete<Object>::operator()(Object* object) const noexcept {
    if (object && context_alive(object->generation)) release_gpu(*object);
    delete object;
}

// One vertex of the 2D stream.
struct StreamVertex {
    float x, y, z;
    float u, v;
    std::uint8_t r, g, b, a;
};

// --- Renderer, implemented in renderer.cpp, driven by window.cpp ---

// The kind QLM_RENDERER forces, if any: a backend that knows it need not ask the driver
// before it makes the window.
std::optional<RendererKind> forced_renderer_kind();
// The kind the renderer named `gl_renderer` is taken for: the forced kind, otherwise
// classify_renderer's.
RendererKind renderer_kind_of(std::string_view gl_renderer);
// The multisampling to make a window with for a renderer of `kind`.
int window_samples_for(int samples, std::optional<int> software_samples, RendererKind kind);

// Builds shaders and buffers after the context is made; false with `error` set on failure.
bool renderer_start(std::string& error);
// Drops every GL object of the renderer (the context is about to go).
void renderer_stop();
// Starts a frame on the window framebuffer of `width` x `height` device pixels.
void renderer_begin_frame(int drawable_width, int drawable_height);
// Sends what is batched.
void flush();
// Appends one textured, coloured triangle list to the stream (texture 0: the white block).
void push_vertices(const TextureObject* texture, const StreamVertex* vertices, int count);
// UV of a white texel in the batch's current texture, switching textures when needed.
Vec2 white_uv_for_shapes();
// Binds the framebuffer that drawing goes to now (the window or the current target).
void rebind_current_framebuffer();
void count_draw_call(int vertices);

// Forgets a texture that is about to be deleted, sending pending drawing that uses it.
void forget_texture(GLuint id);
// Compiles and links a program with the shell's attribute slots; 0 with `error` on failure.
GLuint build_program(std::string_view vertex_source, std::string_view fragment_source, std::string& error);
// The framebuffer size drawing goes to now, in device pixels.
int current_target_width();
int current_target_height();
// Sends drawing into `target` (null: the window) with its pixel camera.
void set_render_target(TargetObject* target);
TargetObject* current_render_target();
// The material in use, or null.
const MaterialObject* active_material();

// Attribute slots every program of the shell binds before linking.
inline constexpr GLuint ATTRIBUTE_POSITION = 0;
inline constexpr GLuint ATTRIBUTE_TEXCOORD = 1;
inline constexpr GLuint ATTRIBUTE_COLOR = 2;
inline constexpr GLuint ATTRIBUTE_NORMAL = 3;

// Writes RGB rows stored bottom row first (as GL reads them) as a PNG, top row first.
std::expected<void, Message> write_png_bottom_up(const std::filesystem::path& path, int width, int height,
                                                 const std::uint8_t* rgb);

// --- Glyph atlas, implemented in text.cpp ---
void text_start();
void text_stop();
// Sends glyphs rasterised since the last draw up to their atlas pages.
void upload_glyphs();
// The atlas page shapes use when nothing else is bound.
const TextureObject* white_texture();

}  // namespace qlm::shell
