// The character preview's off-screen render: the figure built for this frame, drawn with
// depth test and alpha blending into the 784 x 784 preview target, with the wand's sparkle
// and glow on top. The preview target is the only thing kept between frames.
#pragma once

#include "appearance/appearance.h"
#include "model/character/motion.h"
#include "mesh/mesh_builder.h"
#include "shell/draw.h"

#include <cstdint>
#include <optional>
#include <span>

namespace qlm::screen {

// 784 x 784 colour + depth target of the figure; absent until the first render creates it.
using PreviewTarget = std::optional<shell::RenderTarget>;

// How the camera frames the figure: the whole figure, or its face.
enum class Framing { full_figure, close_up };

// Side of the square preview target in pixels.
inline constexpr int PREVIEW_TARGET_SIZE = 784;

// Where the preview camera looks and how wide.
struct PreviewCamera {
    float look_height = 1.25f;  // h: the camera sits at (0, h + 0.57, 5.25) looking at (0, h, 0)
    float fov = 0.55f;          // vertical field of view, radians
    friend bool operator==(const PreviewCamera&, const PreviewCamera&) = default;
};

// Camera framing by headwear (taller hats need more room).
PreviewCamera preview_camera(const appearance::Appearance& appearance, Framing framing);

// The full perspective camera of a framing: near 3, far 8, up +y.
shell::Camera3D preview_camera_3d(const PreviewCamera& camera);

// The sparkle (four kites) and two glow discs at the wand tip `tip`, facing the camera, in
// one chunk; `time` pulses the sparkle.
mesh::MeshChunk build_glow_chunk(mesh::Vec3 tip, std::uint32_t glow_rgb, const shell::Camera3D& camera, float time);

// Side of the preview target for a figure shown `shown_pixels` device pixels wide: the
// full 784 on a GPU; on a software renderer the shown size (at least 1, at most 784), as
// every pixel rendered there beyond what is shown is the player's CPU time for nothing.
int preview_target_side(shell::RendererKind renderer, float shown_pixels);

// Draws the figure into `target` (created on first use, 4 samples where the driver can
// resolve them, `side` pixels square, made again only when `side` changes) at `time`
// seconds since start; null when no target could be created.
const shell::RenderTarget* render_character_preview(PreviewTarget& target, const appearance::Appearance& appearance,
                                                    const model::MotionState& motion, Framing framing, float time,
                                                    int side = PREVIEW_TARGET_SIZE);

// What a rendered preview target shows: the figure's look, pose, framing, time and size.
struct PreviewPicture {
    appearance::Appearance appearance;
    model::MotionState motion;
    Framing framing = Framing::full_figure;
    float time = 0;
    int side = PREVIEW_TARGET_SIZE;
};

// A figure standing still is drawn again this often on a software renderer (just under
// 1/15 s, so that 30 frames a second render every second one).
inline constexpr float IDLE_FIGURE_INTERVAL = 0.06f;

// True when the target that shows `shown` must be rendered again for `wanted` on a software
// renderer: nothing is shown yet, the look, framing or size differs, the pose moved visibly
// (a turn of more than 0.004 rad, a lean, sway or spring of more than 0.002), or the idle
// interval has passed (a clock that went back counts as passed).
bool preview_render_due(const std::optional<PreviewPicture>& shown, const PreviewPicture& wanted);

// Draws the chunks of a built mesh with the current (3D) camera.
void draw_character_mesh(std::span<const mesh::MeshChunk> chunks);

}  // namespace qlm::screen
