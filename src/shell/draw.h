// Immediate-mode drawing into the window or an off-screen target: 2D cameras, shapes,
// textured rectangles, materials, coloured meshes under a perspective camera.
// Shapes and rectangles go into one vertex stream that is flushed only when the camera,
// texture, material, depth mode or target changes. Everything needs an open window
// (shell/window.h) and runs on the window thread.
#pragma once

#include "common/message.h"
#include "shell/types.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>

namespace qlm::shell {

// --- Renderer -------------------------------------------------------------------------

// A GPU, or a rasteriser that runs on the processor's cores (a virtual machine, remote
// desktop, a failed driver), where every pixel drawn is the player's CPU time.
enum class RendererKind { hardware, software };

// The kind a GL renderer string names: llvmpipe, softpipe, SwiftShader, "GDI Generic" and
// "Microsoft Basic Render Driver" are software; anything else is taken for hardware.
RendererKind classify_renderer(std::string_view gl_renderer);

// The open window's renderer, by its renderer string; the environment variable
// QLM_RENDERER set to "software" or "hardware" forces either (tests and benchmarks).
RendererKind renderer_kind();

// --- Cameras -------------------------------------------------------------------------

// A 2D camera, y pointing down: a point p lands at NDC ((p - target) * zoom) * (1, -1) + offset.
// Mapping design units of scale s with origin o in a W x H window: zoom (2s/W, 2s/H),
// target ((W/2 - o.x)/s, (H/2 - o.y)/s).
struct Camera2D {
    Vec2 target;
    Vec2 zoom{1, 1};
    Vec2 offset;  // in NDC, usually 0
};

// A perspective camera for meshes; the aspect ratio comes from the current target.
struct Camera3D {
    Vec3 position;
    Vec3 target;
    Vec3 up{0, 1, 0};
    float fov_y = 0.8f;  // vertical field of view in radians
    float near_plane = 0.1f;
    float far_plane = 100.0f;
};

// The pixel camera of the current target: one unit is one window point (one target pixel
// inside a render target), origin top-left.
Camera2D pixel_camera();
void set_camera(const Camera2D& camera);
// Back to the pixel camera (and out of any 3D camera).
void set_default_camera();
// Meshes drawn after this use the perspective camera with depth test, until set_default_camera.
void set_camera_3d(const Camera3D& camera);
// Size of one device pixel in the current 2D camera's units.
float device_pixel_size();

// Clears the current target's colour (and depth) to `color`.
void clear(Color color);

// --- Shapes (current 2D camera's units; angles in radians) ----------------------------

void draw_circle(Vec2 centre, float radius, Color color);
// Filled ellipse with half-axes rx, ry, turned by `rotation`.
void draw_ellipse(Vec2 centre, float rx, float ry, float rotation, Color color);
void draw_triangle(Vec2 a, Vec2 b, Vec2 c, Color color);
// Triangle with one colour per corner, blended across it.
void draw_triangle(Vec2 a, Vec2 b, Vec2 c, Color ca, Color cb, Color cc);
void draw_rect(Rect rect, Color color);
// Rectangle whose colour runs from `top` at its upper edge to `bottom` at its lower one.
void draw_rect_gradient(Rect rect, Color top, Color bottom);
// Regular polygon; corner k lies at angle rotation + k * 2pi / sides (angle 0 to the right,
// pi/2 below, as y points down).
void draw_polygon(Vec2 centre, int sides, float radius, float rotation, Color color);
// A straight line as a quad of the given thickness.
void draw_line(Vec2 from, Vec2 to, float thickness, Color color);

// --- Ownership of GPU objects ------------------------------------------------------------

struct ShellAccess;

// Deletes a GPU object in the window it was made in, or only frees the record once that
// window is gone; defined inside the shell for each kind of object.
template <typename Object>
struct GpuDelete {
    void operator()(Object* object) const noexcept;
};

// The one owner behind every GPU handle below: move-only, deleted exactly once.
template <typename Object>
using GpuOwner = std::unique_ptr<Object, GpuDelete<Object>>;

// --- Textures ---------------------------------------------------------------------------

struct TextureObject;  // GL side, defined in the implementation

// A GPU texture, owned; move-only. Rows are top to bottom as given, except a render
// target's colour texture, whose rows run bottom-up (draw it flipped).
class Texture {
public:
    int width() const;
    int height() const;
    bool valid() const;

private:
    friend struct ShellAccess;
    GpuOwner<TextureObject> object_;
};

// Texture from a decoded picture.
std::expected<Texture, Message> load_texture(const Image& image);
// Texture from PNG bytes.
std::expected<Texture, Message> load_texture_png(std::span<const unsigned char> png);
// Texture from raw RGBA rows, top to bottom; fails when the byte count does not match.
std::expected<Texture, Message> load_texture_rgba(int width, int height, std::span<const unsigned char> rgba);

enum class Flip { None, Vertical };

// Draws `source` (texels of `texture`) into `dest`, tinted (white: unchanged).
void draw_texture(const Texture& texture, Rect source, Rect dest, Flip flip, Color tint);
// Draws the whole texture into `dest`.
void draw_texture(const Texture& texture, Rect dest, Flip flip, Color tint);

// --- Off-screen targets -------------------------------------------------------------------

struct TargetObject;

// An off-screen colour + depth target; with samples > 1 drawing is multisampled and
// resolved into `texture()` when the target ends.
class RenderTarget {
public:
    int width() const;
    int height() const;
    int samples() const;  // samples actually in use (1 when the driver cannot resolve more)
    const Texture& texture() const;

private:
    friend struct ShellAccess;
    GpuOwner<TargetObject> object_;
};

// True when the driver can render multisampled off-screen and resolve it into a texture.
bool multisample_resolve_supported();
std::expected<RenderTarget, Message> create_render_target(int width, int height, int samples);
// Drawing goes into `target` with its pixel camera until end_target.
void begin_target(RenderTarget& target);
// Resolves the target and returns drawing to the window with the default camera.
void end_target();
// Copies the target's pixels over the whole window, in place of drawing its texture, when
// both have the same size and the window one sample; false, with nothing done, otherwise.
bool copy_target_to_window(const RenderTarget& target);

// --- Materials ------------------------------------------------------------------------------

struct MaterialObject;

// A GLSL ES 1.00 shader pair. The vertex stage may read attributes `position` (vec3),
// `texcoord` (vec2) and `color` (vec4) and uniforms `Projection` and `Model` (mat4); the
// fragment stage samples `Texture` (sampler2D), the texture being drawn.
class Material {
public:
    bool valid() const;

private:
    friend struct ShellAccess;
    GpuOwner<MaterialObject> object_;
};

// Compiles and links; the error text is the driver's compile or link log.
std::expected<Material, Message> load_material(std::string_view vertex_source, std::string_view fragment_source);
// Sets a named uniform; false when the program has no active uniform of that name.
bool set_uniform(Material& material, std::string_view name, float value);
bool set_uniform(Material& material, std::string_view name, Vec4 value);
bool set_uniform(Material& material, std::string_view name, const Mat4& value);
// Textured rectangles and shapes are drawn with `material` until end_material.
void begin_material(const Material& material);
void end_material();

// --- Meshes -----------------------------------------------------------------------------------

// Where the attributes lie in one vertex; an offset of -1 means absent.
struct VertexLayout {
    int stride = 0;
    int position_offset = 0;  // 3 floats
    int uv_offset = -1;       // 2 floats
    int color_offset = -1;    // 4 unsigned bytes, normalised
    int normal_offset = -1;   // 3 floats
};

// Draws indexed triangles of coloured vertices with the 3D camera, depth test and alpha
// blending. Indices that point past the vertices are refused (nothing drawn).
void draw_mesh(std::span<const std::byte> vertices, const VertexLayout& layout, std::span<const std::uint16_t> indices);

}  // namespace qlm::shell
