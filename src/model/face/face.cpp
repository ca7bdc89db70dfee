// The head and its painted face. Face features are unlit quad strips laid on the face
// sphere a hair in front of the skin, so they read as paint and never flicker into it.
#include "model/face/face.h"

#include "mesh/flat_primitives.h"
#include "mesh/smooth/smooth_primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qlm::model {

namespace {

using appearance::Appearance;

constexpr LatheSection HEAD_RINGS[] = {
    {-0.203f, 0, 0, 0.098f},         {-0.198f, 0.048f, 0.06f, 0.086f},  {-0.18f, 0.091f, 0.103f, 0.064f},
    {-0.151f, 0.135f, 0.133f, 0.049f}, {-0.104f, 0.174f, 0.163f, 0.029f}, {-0.059f, 0.196f, 0.189f, 0.011f},
    {-0.018f, 0.205f, 0.205f, 0},    {0.048f, 0.205f, 0.205f, 0},        {0.105f, 0.202f, 0.195f, 0},
    {0.166f, 0.181f, 0.178f, -0.005f}, {0.209f, 0.146f, 0.146f, -0.007f}, {0.244f, 0.091f, 0.092f, -0.01f},
    {0.263f, 0, 0, -0.01f},
};

constexpr LatheSection NOSE_RINGS[] = {
    {-0.019f, 0, 0, 0}, {-0.011f, 0.019f, 0.025f, 0}, {0, 0.015f, 0.031f, 0},
    {0.027f, 0.012f, 0.013f, 0.005f}, {0.053f, 0.009f, 0.008f, 0.004f},
};

constexpr std::uint32_t EARRING_GOLD = 0xFFCF67;
constexpr Rgba EYE_WHITE{1.0f, 0.965f, 0.898f, 1};
constexpr Rgba DARK_LINE{0.149f, 0.110f, 0.196f, 1};
constexpr Rgba LOWER_LASH{0.380f, 0.2f, 0.259f, 1};
constexpr Rgba BROW{0.282f, 0.145f, 0.227f, 1};
constexpr Rgba PUPIL{0.125f, 0.110f, 0.204f, 1};
constexpr Rgba HIGHLIGHT{1, 1, 1, 1};
constexpr Rgba GLINT{1.0f, 0.937f, 0.706f, 1};

// Below this opening the eye counts as shut: only the lid line is left.
constexpr float CLOSED_EYE = 0.015f;

struct EyeLayer {
    float half_width, half_height, lift, cy_offset;
    bool iris;  // coloured by the appearance instead of `colour`
    Rgba colour;
};
constexpr EyeLayer EYE_LAYERS[] = {
    {0.49f, 0.033f, 0.0015f, 0, false, DARK_LINE},
    {0.39f, 0.027f, 0.003f, -0.003f, true, {}},
    {0.26f, 0.023f, 0.0045f, 0.006f, false, PUPIL},
    {0.12f, 0.006f, 0.006f, 0.012f, false, HIGHLIGHT},
    {0.071f, 0.003f, 0.006f, -0.017f, false, GLINT},
};

struct Freckle {
    float x, y, size;
};
constexpr Freckle FRECKLES[] = {{0.103f, -0.047f, 0.0031f}, {0.119f, -0.054f, 0.0026f}, {0.13f, -0.043f, 0.0023f}};

template <class Table>
auto pick(const Table& table, std::uint64_t index) {
    return table[std::min<std::uint64_t>(index, table.size() - 1)];
}

// How far the lids part at e: 1 in the middle of the eye, 0 at both corners.
float lid_weight(float e) { return std::pow(std::max(0.0f, 1 - e * e), 0.76f); }

float lower_lid(float e, float w) { return 0.004f * e - 0.006f - 0.021f * w; }

float open_lid(const Expression& ex, float e, float w) {
    return 0.004f * e - 0.006f + w * (0.036f + 0.007f * ex.surprise + (0.009f * e - 0.009f) * ex.exertion);
}

// Keeps v inside the lid opening; where the opening has inverted (lower lid above the
// upper, only reachable with out-of-range expressions) it collapses onto the upper lid.
float clamp_into_opening(float v, float low, float up) {
    if (!(low <= up)) return up;
    return std::clamp(v, low, up);
}

void strip_quad(MeshBuilder& builder, Vec3 a0, Vec3 a1, Vec3 b1, Vec3 b0, Rgba colour) {
    add_quad(builder, {a0, a1, b1, b0}, colour);
}

void build_eye(MeshBuilder& builder, const EyeShape& eye, std::uint32_t iris_rgb) {
    const Expression& ex = eye.expression;
    for (int i = 0; i < 20; ++i) {
        float e0 = -1 + 0.1f * i, e1 = e0 + 0.1f;
        const EyeShape::Lids lids0 = eye.lids(e0), lids1 = eye.lids(e1);
        strip_quad(builder, {eye.x(e0), lids0.low, eye.z(e0)}, {eye.x(e1), lids1.low, eye.z(e1)},
                   {eye.x(e1), lids1.up, eye.z(e1)}, {eye.x(e0), lids0.up, eye.z(e0)}, EYE_WHITE);
    }

    float cx = 0.31f * eye.side * ex.look_x - 0.065f;
    float base = 0.019f * ex.look_y + 0.002f;
    for (const EyeLayer& layer : EYE_LAYERS) {
        Rgba colour = layer.iris ? unpack_rgb(iris_rgb) : layer.colour;
        float cy = base + layer.cy_offset;
        auto edge = [&](float h, float& e, float& bottom, float& top) {
            e = std::clamp(cx + layer.half_width * h, -1.0f, 1.0f);
            float reach = layer.half_height * std::sqrt(std::max(0.0f, 1 - h * h));
            const EyeShape::Lids lids = eye.lids(e);
            bottom = clamp_into_opening(cy - reach, lids.low, lids.up);
            top = clamp_into_opening(cy + reach, lids.low, lids.up);
        };
        for (int i = 0; i < 16; ++i) {
            float h0 = -1 + 0.125f * i, h1 = h0 + 0.125f;
            float e0, b0, t0, e1, b1, t1;
            edge(h0, e0, b0, t0);
            edge(h1, e1, b1, t1);
            float z0 = eye.z(e0) + 0.55f * layer.lift, z1 = eye.z(e1) + 0.55f * layer.lift;
            strip_quad(builder, {eye.x(e0), b0, z0}, {eye.x(e1), b1, z1}, {eye.x(e1), t1, z1}, {eye.x(e0), t0, z0},
                       colour);
        }
    }

    for (int i = 0; i < 12; ++i) {
        float e0 = -1 + i * (2.0f / 12), e1 = e0 + 2.0f / 12;
        float z0 = eye.z(e0) + 0.00385f, z1 = eye.z(e1) + 0.00385f;
        float low0 = eye.y_low(e0), low1 = eye.y_low(e1);
        strip_quad(builder, {eye.x(e0), low0 - 0.0025f, z0}, {eye.x(e1), low1 - 0.0025f, z1}, {eye.x(e1), low1, z1},
                   {eye.x(e0), low0, z0}, LOWER_LASH);
    }
}

void build_lid_line(MeshBuilder& builder, const EyeShape& eye) {
    for (int i = 0; i < 20; ++i) {
        float e0 = -1 + 0.1f * i, e1 = e0 + 0.1f;
        float z0 = eye.z(e0) + 0.0044f, z1 = eye.z(e1) + 0.0044f;
        float up0 = eye.y_up(e0), up1 = eye.y_up(e1);
        strip_quad(builder, {eye.x(e0), up0 - 0.002f, z0}, {eye.x(e1), up1 - 0.002f, z1},
                   {eye.x(e1), up1 + 0.006f + 0.003f * e1, z1}, {eye.x(e0), up0 + 0.006f + 0.003f * e0, z0}, DARK_LINE);
    }
    // The flick leaves the lid line near the outer corner and sweeps out and up to a point.
    float s = eye.side;
    float root_e = (0.12504f - 0.084f) / 0.054f;
    float root_y = eye.y_up(std::min(root_e, 1.0f));
    float x0 = s * 0.12504f, x1 = s * 0.15042f;
    float lift = 0.0044f;
    Vec3 root_low{x0, root_y - 0.001f, face_depth(x0) + lift};
    Vec3 root_high{x0, root_y + 0.008f, face_depth(x0) + lift};
    Vec3 tip{x1, root_y + 0.015f, face_depth(x1) + lift};
    Vec3 tip_top{x1 - s * 0.004f, root_y + 0.0175f, face_depth(x1 - s * 0.004f) + lift};
    add_quad(builder, {root_low, tip, tip_top, root_high}, DARK_LINE);
}

void build_brow(MeshBuilder& builder, const EyeShape& eye) {
    const Expression& ex = eye.expression;
    float s = eye.side;
    auto lower = [&](float e) {
        return 0.054f + 0.014f * ex.surprise + 0.012f * (1 - e * e) + 0.016f * ex.exertion * (e - 0.7f) +
               0.004f * s * ex.smile;
    };
    // Full over the inner part, thinning toward the outer tail.
    auto thickness = [](float e) { return 0.014f * (0.8f + 0.2f * (1 - e) * 0.5f + 0.1f * (1 - e * e)); };
    auto x = [&](float e) { return eye.x(e); };
    for (int i = 0; i < 14; ++i) {
        float e0 = -1 + i * (2.0f / 14), e1 = e0 + 2.0f / 14;
        float z0 = face_depth(x(e0)) + 0.004f, z1 = face_depth(x(e1)) + 0.004f;
        strip_quad(builder, {x(e0), lower(e0), z0}, {x(e1), lower(e1), z1}, {x(e1), lower(e1) + thickness(e1), z1},
                   {x(e0), lower(e0) + thickness(e0), z0}, BROW);
    }
}

void build_freckles(MeshBuilder& builder, float side, Rgba colour) {
    constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
    for (const Freckle& f : FRECKLES) {
        float cx = side * f.x;
        auto at = [&](float angle, float radius) {
            float x = cx + radius * std::cos(angle);
            float y = f.y + radius * std::sin(angle);
            return Vec3{x, y, face_depth(x) + 0.003f};
        };
        Vec3 centre = at(0, 0);
        for (int k = 0; k < 6; ++k) {
            float a = k * TWO_PI / 6;
            add_quad(builder, {centre, at(a - TWO_PI / 12, 0.5f * f.size), at(a, f.size), at(a + TWO_PI / 12, 0.5f * f.size)},
                     colour);
        }
    }
}

void build_mouth(MeshBuilder& builder, const Expression& ex, Rgba colour) {
    float k = 0.014f * ex.smile - 0.003f * ex.exertion;
    auto x = [](float j) { return 0.044f * j; };
    auto upper = [&](float j) { return k * j * j - 0.122f + 0.001f; };
    auto lower = [&](float j) { return k * j * j - 0.122f - (0.006f + 0.014f * ex.surprise) * (1 - j * j); };
    auto z = [&](float j) { return 0.192f - 2.4f * x(j) * x(j); };
    for (int i = 0; i < 16; ++i) {
        float j0 = -1 + 0.125f * i, j1 = j0 + 0.125f;
        strip_quad(builder, {x(j0), lower(j0), z(j0)}, {x(j1), lower(j1), z(j1)}, {x(j1), upper(j1), z(j1)},
                   {x(j0), upper(j0), z(j0)}, colour);
    }
}

}  // namespace

float face_depth(float x) {
    float q = x / FACE_SPHERE_RADIUS;
    return FACE_SPHERE_RADIUS * std::sqrt(std::max(0.0f, 1 - q * q));
}

float EyeShape::x(float e) const { return side * (0.084f + 0.054f * e); }

float EyeShape::y_low(float e) const { return lower_lid(e, lid_weight(e)); }

float EyeShape::y_open(float e) const { return open_lid(expression, e, lid_weight(e)); }

float EyeShape::y_up(float e) const { return lids(e).up; }

EyeShape::Lids EyeShape::lids(float e) const {
    const float w = lid_weight(e);
    const float low = lower_lid(e, w);
    return {low, low + expression.openness * (open_lid(expression, e, w) - low)};
}

float EyeShape::z(float e) const { return face_depth(x(e)) + 0.002f; }

std::uint32_t eye_colour(const Appearance& appearance) { return pick(EYE_COLOURS, appearance.glow_colour); }

Rgba mouth_colour(const Appearance& appearance) { return appearance.skin <= 4 ? MOUTH_LIGHT : MOUTH_DARK; }

void build_head(MeshBuilder& builder, const Appearance& appearance, const Expression& expression) {
    std::uint32_t skin = pick(appearance::SKIN_TONES, appearance.skin);
    add_lathe(builder, {0, 0, 0}, HEAD_RINGS, 32, skin);

    Rgba freckle = unpack_rgb(pick(FRECKLE_COLOURS, appearance.skin));
    for (float s : {-1.0f, 1.0f}) {
        add_lobe(builder, {0.195f * s, -0.104f, 0.024f}, {0.218f * s, -0.044f, 0.024f}, {0.319f * s, 0.065f, 0.013f},
                 {0.036f * s, -0.016f, 0}, {0, 0, 0.034f}, skin);
        add_gem(builder, {0.218f * s, -0.091f, 0.054f}, 0.017f, EARRING_GOLD);

        EyeShape eye{s, expression};
        if (expression.openness > CLOSED_EYE) build_eye(builder, eye, eye_colour(appearance));
        build_lid_line(builder, eye);
        build_brow(builder, eye);
        build_freckles(builder, s, freckle);
    }

    add_lathe(builder, {0, -0.062f, 0.193f}, NOSE_RINGS, 12, skin);
    build_mouth(builder, expression, mouth_colour(appearance));
}

}  // namespace qlm::model
