// build_character: the figure in its fixed build order. Positions are worked out in the
// root frame (the builder's rotation turns everything by the facing angle, lighting
// included); the torso, mantle and head are emitted in frames of their own.
#include "model/character/character.h"

#include "accessories/hair.h"
#include "accessories/headwear.h"
#include "appearance/wand.h"
#include "model/face/expression.h"
#include "model/face/face.h"
#include "mesh/flat_primitives.h"
#include "mesh/smooth/deform.h"
#include "mesh/smooth/smooth_primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qlm::model {

namespace {

using appearance::Appearance;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2 * PI;
constexpr Vec3 UP{0, 1, 0};

constexpr float REST_PELVIS_HEIGHT = 0.915f;
constexpr float AIRBORNE_HIP_HEIGHT = 0.949f;
constexpr float TORSO_CHEST_HEIGHT = 0.491f;
constexpr float SHOULDER_OUT = 0.238f;
constexpr Vec3 HEAD_CENTRE_ABOVE_NECK{0, 0.11f, 0.014f};
constexpr Vec3 NECK_TOP{0, 0.66f, 0};

constexpr LatheSection SOLE_RINGS[] = {
    {-0.114f, 0, 0, 0.056f}, {-0.114f, 0.086f, 0.155f, 0.056f}, {-0.084f, 0.093f, 0.161f, 0.056f}};
constexpr LatheSection UPPER_RINGS[] = {
    {-0.084f, 0.093f, 0.161f, 0.056f}, {-0.065f, 0.09f, 0.159f, 0.057f}, {-0.027f, 0.084f, 0.143f, 0.05f},
    {0.009f, 0.076f, 0.099f, 0.017f},  {0.055f, 0.068f, 0.069f, 0},      {0.058f, 0, 0, 0}};

constexpr ProfilePoint BOOT_SHAFT[] = {
    {0.02f, 0.069f}, {0.091f, 0.082f}, {0.095f, 0.107f}, {0.132f, 0.11f}, {0.17f, 0.11f},
    {0.24f, 0.103f}, {0.25f, 0.095f},  {0.45f, 0.091f},  {0.78f, 0.075f}, {0.8f, 0.085f},
    {0.89f, 0.082f}, {0.91f, 0.071f},  {1.0f, 0.067f}};
constexpr ProfilePoint UPPER_SLEEVE[] = {{0.0f, 0.095f}, {0.18f, 0.103f}, {0.51f, 0.101f}, {0.57f, 0.101f},
                                         {0.585f, 0.091f}, {0.95f, 0.08f}, {1.0f, 0.077f}};
constexpr ProfilePoint FOREARM_SLEEVE[] = {{0.0f, 0.077f},  {0.32f, 0.09f},   {0.55f, 0.103f}, {0.675f, 0.11f},
                                           {0.741f, 0.111f}, {0.743f, 0.061f}, {0.96f, 0.047f}, {1.0f, 0.041f}};

constexpr LatheSection TORSO_RIM[] = {{0.028f, 0.211f, 0.166f, 0}, {0.028f, 0.238f, 0.195f, 0}};
constexpr LatheSection TORSO_BELT[] = {{0.028f, 0.238f, 0.195f, 0}, {0.075f, 0.228f, 0.185f, 0},
                                       {0.134f, 0.211f, 0.168f, 0}, {0.134f, 0.192f, 0.145f, 0},
                                       {0.169f, 0.186f, 0.141f, 0}};
constexpr LatheSection TORSO_UPPER[] = {{0.134f, 0.192f, 0.145f, 0},       {0.169f, 0.186f, 0.141f, 0},
                                        {0.34f, 0.235f, 0.17f, 0.009f},    {0.455f, 0.264f, 0.161f, 0},
                                        {0.496f, 0.259f, 0.133f, 0},       {0.564f, 0.104f, 0.09f, 0}};
constexpr LatheSection MANTLE_EDGE[] = {{0.402f, 0.401f, 0.217f, 0}, {0.423f, 0.398f, 0.215f, 0}};
constexpr LatheSection MANTLE_BODY[] = {{0.423f, 0.398f, 0.215f, 0}, {0.471f, 0.38f, 0.206f, 0},
                                        {0.551f, 0.341f, 0.176f, 0}, {0.583f, 0.254f, 0.143f, 0},
                                        {0.589f, 0.16f, 0.125f, 0}};
constexpr LatheSection MANTLE_COLLAR[] = {{0.589f, 0.16f, 0.125f, 0}, {0.597f, 0.15f, 0.121f, 0},
                                          {0.6f, 0.107f, 0.102f, 0}, {0.591f, 0.071f, 0.072f, 0}};

constexpr float GOWN_ROWS[] = {0, 0.085f, 0.19f, 0.38f, 0.62f, 0.81f, 0.88f, 0.927f, 1.0f};
constexpr float CAPE_ROWS[] = {0, 0.15f, 0.28f, 0.39f, 0.477f, 0.56f, 0.66f, 0.79f, 0.91f, 0.936f, 1.0f};

float smoothstep01(float x) { return smoothstep(std::clamp(x, 0.0f, 1.0f)); }

Quat yaw(float angle) { return axis_angle({0, 1, 0}, angle); }
Quat pitch(float angle) { return axis_angle({1, 0, 0}, angle); }
Quat roll(float angle) { return axis_angle({0, 0, 1}, angle); }

template <class Table>
auto pick(const Table& table, std::uint64_t index) {
    return table[std::min<std::uint64_t>(index, std::size(table) - 1)];
}

Rgba scaled(std::uint32_t rgb, float k) {
    Rgba c = unpack_rgb(rgb);
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), 1};
}

// Everything one build needs, worked out once up front.
struct Figure {
    const Appearance& appearance;
    const MotionState& motion;
    Pose pose;
    float clock;
    OutfitCut cut;
    std::uint32_t skin, robe, lining, trim, glow;

    float breath;        // sin(2.54 c): chest rise, hand drift, mantle bob
    Vec3 pelvis;         // root frame
    Quat chest_turn;     // chest frame relative to the pelvis frame
    float robe_length;   // after the soft hem limit
};

Vec3 chest_point(const Figure& f, Vec3 local) { return f.pelvis + rotate(f.chest_turn, local); }

Quat twist_part(const Figure& f, float w) {
    // The chest twist as yaw, roll and pitch, scaled by w for the blend over the waist.
    float turn = f.motion.turn;
    float lean = f.motion.lean[0];
    return yaw(0.2f * turn * w) * roll(-0.06f * turn * w) * pitch(lean * w);
}

Figure make_figure(const Appearance& appearance, const MotionState& motion, Pose pose, float time) {
    Figure f{appearance, motion, pose, time + motion.clock_offset, pick(OUTFIT_CUTS, appearance.outfit),
             pick(appearance::SKIN_TONES, appearance.skin), pick(appearance::CLOTH_COLOURS, appearance.robe_colour), 0,
             appearance::trim_colour(appearance), pick(appearance::GLOW_COLOURS, appearance.glow_colour), 0, {}, {}, 0};
    f.lining = appearance::robe_lining(f.robe);
    f.breath = std::sin(2.54f * f.clock);

    float c = f.clock;
    float bob = 0.03f * motion.speed_factor * std::abs(std::sin(motion.stride_phase));
    float pelvis_y = pose.height > 0 ? AIRBORNE_HIP_HEIGHT : REST_PELVIS_HEIGHT - 0.2f * pose.crouch - bob - 0.04f * motion.step_decay * motion.hop;
    f.pelvis = {0.014f * std::sin(1.26f * c) + 0.03f * motion.sway, pelvis_y, 0.02f * motion.lean[0]};
    f.chest_turn = twist_part(f, 1);
    // The hem rises when the figure crouches and never reaches the ground.
    float hem = 0.76f - f.cut.robe_length + 0.1f * pose.crouch;
    f.robe_length = 0.76f - soft_at_least(hem, 0.04f, 0.03f);
    return f;
}

void build_shadow(MeshBuilder& builder, const Pose& pose) {
    float k = 1 - 0.24f * pose.vertical_offset;
    Vec3 centre{0.032f, 0.02f, -0.025f};
    Rgba colour{0.085f, 0.061f, 0.075f, 0.32f};
    auto rim = [&](int i) {
        float theta = i * TWO_PI / 12;
        return centre + Vec3{0.414f * k * std::cos(theta), 0, 0.269f * k * std::sin(theta)};
    };
    for (int i = 0; i < 12; ++i) add_quad(builder, {centre, rim(i), rim(i + 1), centre}, colour);
}

void build_leg(MeshBuilder& builder, const Figure& f, float side) {
    const MotionState& m = f.motion;
    float stride = std::sin(m.stride_phase + (side > 0 ? PI : 0)) * m.speed_factor;
    float lift_step = std::max(0.0f, std::cos(m.stride_phase + (side > 0 ? PI : 0))) * m.speed_factor;

    Vec3 hip = f.pelvis + Vec3{side * (0.111f + 0.042f * m.lift), -0.06f - 0.047f * m.lift, 0.04f * stride};

    Vec3 foot{0.138f * side, 0.114f + 0.09f * lift_step, 0.036f * side + 0.22f * stride};
    foot.x = side * soft_at_least(side * foot.x, 0.119f, 0.018f);
    float heading = side * 0.107f;

    Vec3 knee = reach_joint(hip, foot, rotate(f.chest_turn, {side * 0.09f, 0, 1}), 0.405f);
    knee.y = f.pelvis.y - soft_at_least(f.pelvis.y - knee.y, 0.177f, 0.02f);
    knee.x = side * soft_at_least(side * knee.x, 0.129f, 0.018f);

    add_capsule(builder, hip, knee, 0.104f, 0.084f, LEGGING);
    add_ellipsoid(builder, knee, {0.084f, 0.084f, 0.084f}, LEGGING);
    static constexpr ColourBand boot_bands[] = {{1, LEGGING},  {3, DARK_LEATHER}, {4, 0},
                                                {6, DARK_LEATHER}, {8, LEATHER}, {11, DARK_LEATHER}, {12, LEATHER}};
    ColourBand bands[std::size(boot_bands)];
    std::copy(std::begin(boot_bands), std::end(boot_bands), bands);
    bands[2].rgb = f.trim;
    add_segment_lathe(builder, knee, foot, BOOT_SHAFT, bands);

    // The toe dips a little while the foot swings forward.
    float toe_roll = -0.25f * lift_step;
    LocalFrame shoe(builder, foot, yaw(heading) * pitch(toe_roll));
    add_lathe(builder, {}, SOLE_RINGS, 16, SOLE);
    add_lathe(builder, {}, UPPER_RINGS, 16, LEATHER);
}

// Returns the wand tip when this arm holds it.
Vec3 build_arm(MeshBuilder& builder, const Figure& f, float side, bool holds_wand, float cast, Vec3 root) {
    const MotionState& m = f.motion;
    Vec3 chest = chest_point(f, {0, TORSO_CHEST_HEIGHT + 0.009f * f.breath, 0});
    Vec3 shoulder = chest + rotate(f.chest_turn, {side * SHOULDER_OUT, 0, 0});

    float swing = -std::sin(m.stride_phase + (side > 0 ? 0 : PI)) * m.speed_factor;
    Vec3 hand = shoulder + rotate(f.chest_turn, {side * (0.129f + 0.016f * f.breath + 0.05f * f.pose.crouch),
                                                 -0.572f + 0.1f * f.pose.crouch, 0.16f * swing});
    if (holds_wand) {
        Vec3 hold = shoulder + rotate(f.chest_turn, {-0.215f, -0.317f + 0.026f * f.breath, 0.317f});
        hand = hand + 0.86f * (hold - hand);
        // Casting lifts the wand hand up and forward.
        hand = hand + cast * rotate(f.chest_turn, {-0.05f, 0.35f, 0.15f});
    }

    Vec3 elbow = reach_joint(shoulder, hand, rotate(f.chest_turn, {0.54f * side, -0.7f, -1.22f}), 0.308f);
    // Keep the elbow clear of the ribs.
    Vec3 local_elbow = rotate(conjugate(f.chest_turn), elbow - f.pelvis);
    local_elbow.x = side * soft_at_least(side * local_elbow.x, 0.3f, 0.03f);
    elbow = chest_point(f, local_elbow);

    Vec3 forearm = normalize(hand - elbow);
    Vec3 wrist = hand - 0.047f * forearm;

    std::uint32_t trim = f.trim;
    ColourBand upper_bands[] = {{2, f.lining}, {3, trim}, {6, f.robe}};
    ColourBand lower_bands[] = {{2, f.robe}, {3, f.lining}, {5, trim}, {7, DARK_LEATHER}};
    add_ellipsoid(builder, shoulder, {0.102f, 0.102f, 0.102f}, f.lining);
    add_segment_lathe(builder, shoulder, elbow, UPPER_SLEEVE, upper_bands);
    add_ellipsoid(builder, elbow, {0.079f, 0.079f, 0.079f}, f.robe);
    add_segment_lathe(builder, elbow, wrist, FOREARM_SLEEVE, lower_bands);

    // The hand turns with the forearm about the vertical so the fist faces along it.
    float turn = std::atan2(forearm.x, std::max(0.2f, forearm.z + 0.6f)) * 0.6f;
    Quat hand_turn = f.chest_turn * yaw(holds_wand ? turn : 0);
    {
        LocalFrame palm(builder, hand, hand_turn);
        add_ellipsoid(builder, {}, {0.056f, 0.073f, 0.055f}, f.skin);
        for (float dy : {0.038f, 0.012f, -0.014f, -0.040f})
            add_ellipsoid(builder, {-0.014f * side, dy, 0.037f}, {0.042f, 0.017f, 0.027f}, f.skin);
        add_ellipsoid(builder, {-0.043f * side, 0.026f, 0.025f}, {0.028f, 0.048f, 0.027f}, f.skin);
    }
    if (!holds_wand) return root;
    LocalFrame grip(builder, hand + 0.023f * forearm, hand_turn);
    return appearance::add_wand(builder, {0, 0, 0}, 0.061f, f.appearance);
}

GownShape gown_shape(const Figure& f) {
    float c = f.clock;
    GownShape g;
    g.origin = f.pelvis;
    g.top_y = 0.026f;
    g.hem_y = (0.76f - f.robe_length) - f.pelvis.y;
    g.flare = f.cut.flare;
    g.sway_x = 0.5f * 0.032f * std::sin(2.41f * c) - 0.08f * f.motion.velocity[0];
    g.sway_z = 0.5f * -0.023f * std::cos(2.83f * c) - 0.06f * f.motion.velocity[2];
    g.ripple = (0.042f * std::sin(9.4f * c) + 0.016f * std::sin(15.7f * c)) * (0.1f + 0.9f * f.motion.speed_factor);
    return g;
}

void build_gown(MeshBuilder& builder, const Figure& f) {
    GownShape g = gown_shape(f);
    Vec3 origin = g.origin;
    // Neighbouring quads share their corners, so each corner is worked out and placed once.
    constexpr int COLUMNS = 32, ROWS = std::size(GOWN_ROWS) - 1;
    const Placement place(builder);
    std::array<std::array<Vec3, ROWS + 1>, COLUMNS + 1> corners;
    for (int i = 0; i <= COLUMNS; ++i)
        for (int row = 0; row <= ROWS; ++row) corners[i][row] = place(origin + g.at((i - 16) / 16.0f, GOWN_ROWS[row]));
    for (int i = 0; i < COLUMNS; ++i) {
        float a0 = (i - 16) / 16.0f;
        float k = 0.96f + 0.067f * std::cos(24 * a0) + 0.051f * a0;
        bool edge = i == 0 || i == COLUMNS - 1;
        const auto& left = corners[i];
        const auto& right = corners[i + 1];
        for (int row = 0; row < ROWS; ++row) {
            float v0 = GOWN_ROWS[row];
            std::uint32_t colour = v0 == 0.88f ? f.trim : v0 >= 0.81f ? f.lining : edge ? f.lining : f.robe;
            add_placed_quad(builder, {left[row], right[row], right[row + 1], left[row + 1]}, scaled(colour, k));
        }
        if (f.cut.studs && i % 2 == 0) add_gem(builder, origin + g.at(a0, 0.71f), 0.026f, f.trim);
    }
}

Vec3 cape_point(const Figure& f, float a, float v) {
    float length = f.robe_length;
    Vec3 base{(0.215f + 0.164f * v) * a, 0.439f - (0.406f + 0.128f * (1 - a * a) + length) * v,
              -0.182f - 0.419f * v + (0.038f + 0.068f * v) * a * a + 0.016f * v * std::cos(10 * a)};
    if (f.appearance.outfit == 2)
        base.y += 0.138f * v * smoothstep01((v - 0.67f) / 0.33f) * std::max(0.0f, 1 - 4 * std::abs(a));
    if (f.motion.speed_factor > 0)
        base.z += 0.05f * f.motion.speed_factor * v * std::sin(1.8f * a - 5.6f * v + 9.4f * f.clock);
    // Walking: the cloth trails behind and never swings into the legs.
    base.z -= 0.12f * f.motion.speed_factor * v * v;
    if (base.y < 0.05f) base.z = -soft_at_least(-base.z, 0.27f, 0.05f);

    float hang = smoothstep01(std::min(1.53f * v, 1.0f));
    Vec3 carried = rotate(f.chest_turn, base);
    return f.pelvis + carried + hang * (base - carried);
}

void build_cape(MeshBuilder& builder, const Figure& f) {
    // As on the gown, each shared corner is worked out and placed once.
    constexpr int COLUMNS = 20, ROWS = std::size(CAPE_ROWS) - 1;
    const Placement place(builder);
    std::array<std::array<Vec3, ROWS + 1>, COLUMNS + 1> corners;
    for (int i = 0; i <= COLUMNS; ++i)
        for (int row = 0; row <= ROWS; ++row) corners[i][row] = place(cape_point(f, (i - 10) / 10.0f, CAPE_ROWS[row]));
    for (int i = 0; i < COLUMNS; ++i) {
        float a0 = (i - 10) / 10.0f;
        float k = 1 + 0.126f * std::sin(10 * a0);
        bool edge = i == 0 || i == COLUMNS - 1;
        const auto& left = corners[i];
        const auto& right = corners[i + 1];
        for (int row = 0; row < ROWS; ++row) {
            std::uint32_t colour = (CAPE_ROWS[row] == 0.91f || edge) ? f.trim : f.lining;
            add_placed_quad(builder, {left[row], right[row], right[row + 1], left[row + 1]}, scaled(colour, k));
        }
    }
}

// Outward normal of the cape at (a, v): away from the body's back.
Vec3 cape_outward(const Figure& f, float a, float v) {
    Vec3 da = cape_point(f, std::min(a + 0.02f, 1.0f), v) - cape_point(f, std::max(a - 0.02f, -1.0f), v);
    Vec3 dv = cape_point(f, a, std::min(v + 0.02f, 1.0f)) - cape_point(f, a, std::max(v - 0.02f, 0.0f));
    Vec3 n = normalize(cross(da, dv));
    Vec3 centre = cape_point(f, 0, v);
    if (dot(n, centre - f.pelvis) < 0) n = -n;
    return n;
}

void build_bow(MeshBuilder& builder, const Figure& f) {
    constexpr float V = 0.477f;
    constexpr float STRIPS[] = {0, 0.14f, 0.28f, 0.64f, 1.0f};
    // Tied on the outside of the cape, where it shows from behind.
    Vec3 out = cape_outward(f, 0, V);
    auto on_cape = [&](float a, float v, float lift) { return cape_point(f, a, v) + (0.013f + lift) * out; };
    Vec3 knot = on_cape(0, V, 0.01f);
    for (float side : {-1.0f, 1.0f}) {
        for (int loop = 0; loop < 2; ++loop) {
            // Upper loop flares up and out, lower one hangs as a tail.
            float reach = loop == 0 ? 0.2f : 0.12f;
            float drop = loop == 0 ? 0.035f : -0.16f;
            auto along = [&](float t, float across) {
                float a = side * reach * t;
                float v = V - drop * std::sin(PI * t * (loop == 0 ? 1.0f : 0.5f));
                float puff = loop == 0 ? 0.02f * std::sin(PI * t) : 0.0f;
                float width = (loop == 0 ? 0.045f : 0.03f) * (0.6f + 0.4f * t);
                return on_cape(a, v + across * width, puff);
            };
            for (int s = 0; s < 4; ++s) {
                float t0 = STRIPS[s], t1 = STRIPS[s + 1];
                add_quad(builder, {along(t0, -1), along(t1, -1), along(t1, 1), along(t0, 1)}, unpack_rgb(f.trim));
            }
            Vec3 tip = along(1, 0);
            add_capsule(builder, knot, tip, 0.009f, 0.009f, f.trim);
        }
        add_capsule(builder, knot, on_cape(side * 0.06f, V - 0.05f, 0.004f), 0.009f, 0.009f, f.trim);
    }
    add_gem(builder, knot, 0.036f, f.glow);
}

void build_straps(MeshBuilder& builder, const Figure& f) {
    if (f.cut.cord_radius > 0) {
        for (float s : {-1.0f, 1.0f})
            add_capsule(builder, {s * 0.075f, 0.41f, 0.2f}, {s * 0.112f, 0.175f, 0.172f}, f.cut.cord_radius, 0.012f,
                        f.trim);
        return;
    }
    // A bandolier from the right shoulder across the chest to the left hip, laid on the torso.
    constexpr int QUADS = 10;
    auto on_torso = [](float t, float across) {
        float y = 0.47f - 0.36f * t + across * 0.03f;
        float x = -0.2f + 0.38f * t + across * 0.02f;
        float r = 0.25f - 0.05f * std::abs(0.5f - t);
        float q = std::clamp(x / r, -0.95f, 0.95f);
        float z = 0.178f * std::sqrt(1 - q * q) + 0.012f;
        return Vec3{x, y, z};
    };
    Rgba colour = unpack_rgb(DARK_LEATHER);
    for (int i = 0; i < QUADS; ++i) {
        float t0 = float(i) / QUADS, t1 = float(i + 1) / QUADS;
        add_quad(builder, {on_torso(t0, -1), on_torso(t1, -1), on_torso(t1, 1), on_torso(t0, 1)}, colour);
    }
    add_ellipsoid(builder, {0.2f, 0.07f, 0.17f}, {0.086f, 0.078f, 0.064f}, POUCH);
    add_gem(builder, {0.2f, 0.085f, 0.236f}, 0.023f, f.trim);
}

void build_torso(MeshBuilder& builder, const Figure& f) {
    LocalFrame frame(builder, f.pelvis);
    MeshMark mark = mesh_mark(builder);
    add_lathe(builder, {}, TORSO_RIM, 24, f.robe);
    add_lathe(builder, {}, TORSO_BELT, 24, DARK_LEATHER);
    add_lathe(builder, {}, TORSO_UPPER, 24, f.robe);
    add_capsule(builder, {0, 0.52f, 0}, {0, 0.66f, 0}, 0.089f, 0.075f, f.skin);
    add_ellipsoid(builder, {0, 0.09f, 0.19f}, {0.064f, 0.047f, 0.018f}, f.trim);
    add_gem(builder, {0, 0.092f, 0.21f}, 0.028f, f.lining);
    build_straps(builder, f);
    // Below the waist blend nothing turns and above it the whole chest turn applies; only
    // the band between needs a twist of its own.
    const Quat untwisted = twist_part(f, 0);
    deform_since(builder, mark, [&](Vec3 p) {
        float w = smoothstep01((p.y - 0.115f) / 0.235f);
        Quat q = w == 0 ? untwisted : w == 1 ? f.chest_turn : twist_part(f, w);
        if (q == Quat{}) return p;
        return rotate(q, p);
    });
}

void build_mantle(MeshBuilder& builder, const Figure& f) {
    LocalFrame frame(builder, f.pelvis, f.chest_turn);
    LocalFrame bob(builder, {0, 0.009f * f.breath, 0});
    add_lathe(builder, {}, MANTLE_EDGE, 32, f.trim);
    add_lathe(builder, {}, MANTLE_BODY, 32, f.lining);
    add_lathe(builder, {}, MANTLE_COLLAR, 32, f.trim);
    for (float s : {-1.0f, 1.0f}) {
        add_capsule(builder, {-s * 0.154f, 0.507f, 0.184f}, {0, 0.411f, 0.232f}, 0.008f, 0.009f, f.trim);
    }
    for (float s : {1.0f, -1.0f}) add_gem(builder, {s * 0.154f, 0.507f, 0.184f}, 0.021f, f.trim);
    add_gem(builder, {0, 0.411f, 0.221f}, 0.063f, f.trim);
    add_gem(builder, {0, 0.411f, 0.254f}, 0.036f, f.glow);
}

void build_head_and_hair(MeshBuilder& builder, const Figure& f, float exertion, float surprise) {
    Expression e = expression(f.clock, exertion, surprise);
    float c = f.clock;
    Quat head_turn = yaw(0.07f * std::sin(0.93f * c) + 0.121f * e.look_x) * pitch(0.038f * std::sin(1.52f * c) + 0.03f);
    Vec3 head_origin = NECK_TOP + rotate(head_turn, HEAD_CENTRE_ABOVE_NECK);

    LocalFrame chest(builder, f.pelvis, f.chest_turn);
    LocalFrame head(builder, head_origin, head_turn);
    build_head(builder, f.appearance, e);

    // Long hair lags the body a little: the motion's spring plus a slow idle drift.
    const MotionState& m = f.motion;
    Vec3 sway{-m.spring[0] + 0.12f * std::sin(0.93f * c + 1.1f), -m.spring[1], -m.spring[2] + 0.1f * std::sin(1.52f * c)};
    accessories::build_fitted_hair(builder, f.appearance, sway, {head_turn, head_origin});
    accessories::build_headwear(builder, f.appearance);
}

}  // namespace

float soft_at_least(float x, float limit, float width) {
    float t = x - limit;
    if (t >= width) return x;
    float k = std::max(t + width, 0.0f);
    return limit + k * k / (4 * width);
}

Vec3 reach_joint(Vec3 root, Vec3 end, Vec3 hint, float half_length) {
    Vec3 d = end - root;
    float dist = length(d);
    Vec3 u = dist > 0 ? (1 / dist) * d : Vec3{};
    float g = half_length * half_length - dist * dist / 4;
    if (g - 0.0004f < 0.009f) {
        float k = std::max(g - 0.0004f + 0.009f, 0.0f);
        g = k * k / 0.036f + 0.0004f;
    }
    Vec3 bend = normalize(hint - dot(hint, u) * u);
    return 0.5f * (root + end) + std::sqrt(g) * bend;
}

// How much deeper than at the waist the gown must be at knee height.
constexpr float KNEE_DEPTH = 0.12f;

Vec3 GownShape::at(float a, float v) const {
    // The opening is narrow at the waist and widens toward the hem like an open coat.
    float gap = 0.16f + 0.3f * v;
    float phi = a * (PI - gap);
    // The flare grows toward the hem, but the knees stand at the same height whatever the
    // length: from the thighs down the gown keeps at least the depth that clears the bent
    // knees and the boot cuffs, eased in so the line over the hips stays as it was.
    float depth = 0.13f + 0.08f * flare;
    float drop = (top_y - hem_y) * v;
    constexpr float EASE = 0.05f;
    float knees = (KNEE_DEPTH / depth + EASE) * smoothstep01((drop - 0.12f) / 0.18f) - EASE;
    float spread = soft_at_least(std::pow(v, 1.2f), knees, EASE);
    float rx = 0.236f + (0.06f + 0.16f * flare) * spread;
    float rz = 0.184f + depth * spread;
    float forward = 0.04f * v;
    float hem = v * v;
    float wave = ripple * hem * std::sin(3 * phi + 1.3f);
    float x = rx * std::sin(phi) + sway_x * hem;
    float z = forward - rz * std::cos(phi) + sway_z * hem + 0.3f * wave;
    float y = top_y + (hem_y - top_y) * v + wave * 0.2f;
    // The hem hangs a touch lower at the back than at the open front.
    y -= 0.02f * hem * std::cos(phi);
    return {x, y, z};
}

GownShape figure_gown(const Appearance& appearance, const MotionState& motion, Pose pose, float time) {
    return gown_shape(make_figure(appearance, motion, pose, time));
}

Vec3 build_character_into(MeshBuilder& builder, const Appearance& appearance, const MotionState& motion, Pose pose,
                          Vec3 root, float time, bool show_wand, float cast) {
    float f_angle = pose.facing;
    reset(builder, {0, std::sin(f_angle / 2), 0, std::cos(f_angle / 2)}, root + Vec3{0, 1.24f * pose.vertical_offset, 0});
    if (pose.height > 0) {
        // Tumble about a horizontal axis through the hips while off the ground.
        Quat tumble = pitch(std::min(pose.height, 1.0f) * 0.35f);
        Vec3 pivot{0, AIRBORNE_HIP_HEIGHT, 0};
        builder.translation = builder.translation + rotate(builder.rotation, pivot - rotate(tumble, pivot));
        builder.rotation = builder.rotation * tumble;
    }

    Figure f = make_figure(appearance, motion, pose, time);
    if (pose.height == 0) build_shadow(builder, pose);

    for (float side : {-1.0f, 1.0f}) build_leg(builder, f, side);
    Vec3 tip = root;
    for (float side : {-1.0f, 1.0f}) {
        bool wand = show_wand && side < 0;
        Vec3 t = build_arm(builder, f, side, wand, cast, root);
        if (wand) tip = t;
    }
    add_ellipsoid(builder, {f.pelvis.x, f.pelvis.y - 0.049f, f.pelvis.z}, {0.219f, 0.127f, 0.152f}, LEGGING);
    build_gown(builder, f);
    build_cape(builder, f);
    build_bow(builder, f);
    build_torso(builder, f);
    build_mantle(builder, f);

    float exertion = std::min(1.0f, 0.6f * motion.speed_factor + cast + pose.crouch);
    float surprise = (1 - exertion) * std::clamp(motion.hop, 0.0f, 1.0f);
    build_head_and_hair(builder, f, exertion, surprise);
    return tip;
}

Character build_character(const Appearance& appearance, const MotionState& motion, Pose pose, Vec3 root, float time,
                          bool show_wand, float cast) {
    Character character;
    character.wand_tip = build_character_into(character.builder, appearance, motion, pose, root, time, show_wand, cast);
    return character;
}

}  // namespace qlm::model
