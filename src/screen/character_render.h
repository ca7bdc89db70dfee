// The character preview's off-screen render: the figure built for this frame, drawn with
// depth test and alpha blending into the 784 x 784 preview target, with the wand's sparkle
// and glow on top. The preview target is the only thing kept between frames.
#pragma once

#include "appearance/appearance.h"
#include "hub/preview_state.h"
#include "model/character/motion.h"
#include "mesh/mesh_builder.h"
#include "shell/draw.h"

#include <cstdint>
#include <span>

namespace qlm::screen {

// Side of the square preview target in pixels.
inline constexpr int PREVIEW_TARGET_SIZE = 784;

// Where the preview camera looks and how wide.
struct PreviewCamera {
    float look_height = 1.25f;  // h: the camera sits at (0, h + 0.57, 5.25) looking at (0, h, 0)
    float fov = 0.55f;          // vertical field of view, radians
    friend bool operator==(const PreviewCamera&, const PreviewCamera&) = default;
};

// Camera framing by headwear (taller hats need more room); close_up frames the face.
PreviewCamera preview_camera(const appearance::Appearance& appearance, bool close_up);

// The full perspective camera of a framing: near 3, far 8, up +y.
shell::Camera3D preview_camera_3d(const PreviewCamera& camera);

// The sparkle (four kites) and two glow discs at the wand tip `tip`, facing the camera, in
// one chunk; `time` pulses the sparkle.
mesh::MeshChunk build_glow_chunk(mesh::Vec3 tip, std::uint32_t glow_rgb, const shell::Camera3D& camera, float time);

// Draws the figure into `target` (created on first use, 4 samples where the driver can
// resolve them) at `time` seconds since start; null when no target could be created.
const shell::RenderTarget* render_character_preview(hub::PreviewTarget& target, const appearance::Appearance& appearance,
                                                    const model::MotionState& motion, bool close_up, float time);

// Draws the chunks of a built mesh with the current (3D) camera.
void draw_character_mesh(std::span<const mesh::MeshChunk> chunks);

}  // namespace qlm::screen
