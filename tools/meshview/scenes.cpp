// The scenes: small, fixed arrangements that show each primitive's shape and shading.
#include "meshview/scenes.h"

#include "appearance/wand.h"
#include "mesh/flat_primitives.h"
#include "mesh/smooth/deform.h"
#include "mesh/smooth/smooth_primitives.h"

#include <array>
#include <cmath>

namespace qlm::meshview {

using mesh::Vec3;

namespace {

constexpr mesh::LatheSection VASE[] = {
    {0, 0, 0, 0},          {0, 0.3f, 0.3f, 0},     {0.15f, 0.42f, 0.4f, 0.03f}, {0.45f, 0.35f, 0.33f, 0.05f},
    {0.7f, 0.16f, 0.15f, 0}, {0.85f, 0.2f, 0.19f, -0.02f}, {0.9f, 0, 0, 0}};

constexpr mesh::ProfilePoint BOOT[] = {{0.02f, 0.069f}, {0.091f, 0.082f}, {0.095f, 0.107f}, {0.132f, 0.11f},
                                        {0.17f, 0.11f},  {0.24f, 0.103f},  {0.25f, 0.095f},  {0.45f, 0.091f},
                                        {0.78f, 0.075f}, {0.8f, 0.085f},   {0.89f, 0.082f},  {0.91f, 0.071f},
                                        {1.0f, 0.067f}};
constexpr mesh::ColourBand BOOT_BANDS[] = {{1, 0x353147}, {3, 0x553039}, {4, 0xFFCE68}, {6, 0x553039},
                                            {8, 0x683A30}, {11, 0x553039}, {12, 0x683A30}};

void quads(mesh::MeshBuilder& b, View&) {
    for (int i = 0; i < 4; ++i) {
        const float x = static_cast<float>(i) * 0.6f - 0.9f;
        mesh::add_quad(b, {Vec3{x, 0, 0}, Vec3{x + 0.5f, 0, 0}, Vec3{x + 0.5f, 0.5f, 0.1f * i}, Vec3{x, 0.5f, 0}},
                        {0.25f * i, 0.8f, 1 - 0.25f * i, 1});
    }
}

void tapers(mesh::MeshBuilder& b, View&) {
    mesh::add_taper(b, {-0.6f, 0, 0}, {-0.6f, 1, 0}, 0.2f, 0.12f, 7, 0x3974CB);
    mesh::add_taper(b, {0, 0, 0}, {0, 1, 0}, 0, 0.25f, 6, 0xDE7840);
    mesh::add_taper(b, {0.6f, 0, 0}, {0.6f, 1, 0.3f}, 0.22f, 0, 5, 0x248C83);
}

void gems(mesh::MeshBuilder& b, View&) {
    mesh::add_gem(b, {-0.3f, 0, 0}, 0.2f, 0x85EFFF);
    mesh::add_gem(b, {0.3f, 0, 0}, 0.12f, 0xFF5079);
}

void ellipsoids(mesh::MeshBuilder& b, View&) {
    mesh::add_ellipsoid(b, {-0.5f, 0, 0}, {0.3f, 0.3f, 0.3f}, 0xE4A272);
    mesh::add_ellipsoid(b, {0.4f, 0, 0}, {0.4f, 0.2f, 0.25f}, 0x6541BC);
}

void capsules(mesh::MeshBuilder& b, View&) {
    mesh::add_capsule(b, {-0.5f, 0, 0}, {-0.5f, 1, 0}, 0.15f, 0.1f, 0x353147);
    mesh::add_capsule(b, {0, 0.1f, 0}, {0.5f, 0.9f, 0.2f}, 0.1f, 0.06f, 0xBC3658);
    mesh::add_capsule(b, {0.7f, 0.9f, 0}, {0.7f, 0.1f, 0}, 0.12f, 0.12f, 0xEAE2C6);
}

void lobes(mesh::MeshBuilder& b, View&) {
    mesh::add_lobe(b, {-0.3f, 0, 0}, {-0.25f, 0.5f, 0}, {0.1f, 0.9f, 0}, {0.12f, 0, 0}, {0, 0, 0.04f}, 0xA85C2D);
    mesh::add_lobe(b, {0.3f, 0, 0}, {0.35f, 0.3f, 0}, {0.6f, 0.5f, 0}, {0, 0.08f, 0}, {0, 0, 0.08f}, 0xE4A272);
}

void lathes(mesh::MeshBuilder& b, View&) { mesh::add_lathe(b, {}, VASE, 24, 0x248C83); }

void segment_lathes(mesh::MeshBuilder& b, View&) {
    mesh::add_segment_lathe(b, {-0.2f, 0.9f, 0}, {-0.2f, 0.1f, 0.05f}, BOOT, BOOT_BANDS);
    mesh::add_segment_lathe(b, {0.1f, 0.1f, 0}, {0.5f, 0.8f, 0}, BOOT, BOOT_BANDS);
}

void deformed(mesh::MeshBuilder& b, View&) {
    const mesh::MeshMark mark = mesh::mesh_mark(b);
    mesh::add_lathe(b, {}, VASE, 24, 0xBC3658);
    // A sideways bend growing with height: the baked light stays where it was.
    mesh::deform_since(b, mark, [](Vec3 p) { return Vec3{p.x + 0.6f * p.y * p.y, p.y, p.z}; });
}

void turned(mesh::MeshBuilder& b, View&) {
    // The same taper and capsule twice, the second set turned half round: its light changes.
    for (float angle : {0.0f, 3.14159265f}) {
        mesh::LocalFrame frame(b, {angle == 0 ? -0.5f : 0.5f, 0, 0}, mesh::axis_angle({0, 1, 0}, angle));
        mesh::add_taper(b, {-0.15f, 0, 0}, {-0.15f, 0.8f, 0}, 0.12f, 0.1f, 7, 0xDE7840);
        mesh::add_capsule(b, {0.15f, 0, 0}, {0.15f, 0.8f, 0}, 0.1f, 0.1f, 0xDE7840);
    }
}

template <int Style, bool CloseUp>
void wand(mesh::MeshBuilder& b, View& view) {
    appearance::Appearance a = appearance::DEFAULT_APPEARANCE;
    a.wand = Style;
    a.glow_colour = Style;  // a different glow for each, to tell them apart
    const Vec3 tip = appearance::add_wand(b, {}, 0.061f, a);
    // Side-on to the shaft, so its length and the ornament's plane both show.
    view.yaw = 0.84f + 1.5708f;
    view.pitch = 0.15f;
    if (CloseUp) view.focus = std::pair{tip - Vec3{0.3f, 0.3f, 0.3f}, tip + Vec3{0.3f, 0.3f, 0.3f}};
}

constexpr std::array SCENES = {
    Scene{"quads", quads},
    Scene{"tapers", tapers},
    Scene{"gems", gems},
    Scene{"ellipsoids", ellipsoids},
    Scene{"capsules", capsules},
    Scene{"lobes", lobes},
    Scene{"lathe", lathes},
    Scene{"segment-lathes", segment_lathes},
    Scene{"deformed-lathe", deformed},
    Scene{"half-turn", turned},
    Scene{"wand-0", wand<0, false>},
    Scene{"wand-1", wand<1, false>},
    Scene{"wand-2", wand<2, false>},
    Scene{"wand-3", wand<3, false>},
    Scene{"wand-4", wand<4, false>},
    Scene{"wand-0-tip", wand<0, true>},
    Scene{"wand-1-tip", wand<1, true>},
    Scene{"wand-2-tip", wand<2, true>},
    Scene{"wand-3-tip", wand<3, true>},
    Scene{"wand-4-tip", wand<4, true>},
};

}  // namespace

std::span<const Scene> scenes() { return SCENES; }

}  // namespace qlm::meshview
