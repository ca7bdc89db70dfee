// The launcher's backdrop: an observatory terrace at dusk above a mountain lake. The
// launcher's background shader animates this picture, so the objects it lights sit at
// fixed spots: the lantern flame at (762, 268), the candle wicks at (1319, 725) and
// (1373, 684), the tower window at (1227, 176), the teal basin at (1518, 801), the falls
// leaving the cliff at (1200, 509) and the lake between y 605 and 705. The cloud bank
// that sways lies in x 796-1100, y 320-445, with nothing but sky around it.
#include "scenes.h"

namespace art {

namespace {

constexpr float W = 1586, H = 992;

// --- the sky ---------------------------------------------------------------------------

Rgb sky_gradient(float y) {
    struct Stop { float y; Rgb c; };
    static const Stop stops[] = {
        {0, hex(0x110b26)},   {160, hex(0x22163f)}, {300, hex(0x45285a)}, {400, hex(0x7a3f66)},
        {470, hex(0xb8606b)}, {530, hex(0xe58b6e)}, {580, hex(0xf7b47f)}, {640, hex(0xffd39a)},
    };
    if (y <= stops[0].y) return stops[0].c;
    for (std::size_t i = 1; i < std::size(stops); ++i)
        if (y <= stops[i].y) {
            float t = smoothstep(stops[i - 1].y, stops[i].y, y);
            return mix(stops[i - 1].c, stops[i].c, t);
        }
    return stops[std::size(stops) - 1].c;
}

Rgb sky(float x, float y) {
    Rgb c = sky_gradient(y);
    // The sun has just gone behind the ridge left of the falls.
    float sun = glow(x, y, 1010, 575, 520, 170);
    c = c + hex(0xff9a5c) * (0.28f * sun);
    c = c + hex(0xffe2a8) * (0.22f * glow(x, y, 1010, 560, 180, 50));
    // Brush texture: the sky is painted, not a smooth gradient.
    float grain = fbm(x * 0.012f, y * 0.03f, 4, 3) - 0.5f;
    c = c * (1 + 0.07f * grain);
    // Faint stars in the upper sky, fewer towards the glow.
    int cx = static_cast<int>(x / 7), cy = static_cast<int>(y / 7);
    float h = hash2(cx, cy, 41);
    if (h > 0.985f && y < 360) {
        float sx = (cx + 0.5f + (hash2(cx, cy, 42) - 0.5f) * 0.6f) * 7;
        float sy = (cy + 0.5f + (hash2(cx, cy, 43) - 0.5f) * 0.6f) * 7;
        float d = length(x - sx, y - sy);
        float bright = (h - 0.985f) / 0.015f * (1 - smoothstep(150, 360, y));
        c = c + hex(0xfff1d6) * (bright * 0.8f * std::exp(-d * d / 0.9f));
    }
    // Crescent moon, high on the right.
    float moon = cover(length(x - 1392, y - 104) - 24);
    float bite = cover(length(x - 1403, y - 97) - 21);
    float crescent = moon * (1 - bite);
    c = c + hex(0xb9a2d8) * (0.18f * glow(x, y, 1392, 104, 90, 90));
    c = mix(c, hex(0xfff0d0), crescent);
    return c;
}

// Clouds: lit rose from below, violet on top. `band` clouds are the bank the shader sways.
Rgb clouds(float x, float y, Rgb c) {
    // The swaying bank, kept inside its band with room to sway.
    float env = glow(x, y, 948, 388, 150, 38);
    float n = fbm(x * 0.011f, y * 0.034f, 5, 11);
    float density = smoothstep(0.32f, 0.62f, n * 0.55f + env * 0.75f) * smoothstep(0.08f, 0.35f, env);
    float lit = smoothstep(350, 425, y + (n - 0.5f) * 30);
    Rgb cloud = mix(hex(0x6a3f6e), hex(0xf2a184), lit);
    cloud = cloud + hex(0xffd9a0) * (0.35f * smoothstep(0.55f, 0.75f, n) * lit);
    c = mix(c, cloud, density * 0.9f);

    // Long thin streaks elsewhere; they do not move.
    auto streak = [&](float cy, float half, float x0, float x1, int seed, Rgb top, Rgb under) {
        float edge = smoothstep(x0, x0 + 140, x) * (1 - smoothstep(x1 - 140, x1, x));
        float m = fbm(x * 0.006f, y * 0.09f, 4, seed);
        float shape = glow(0, y, 0, cy + (m - 0.5f) * 26, 1, half) * edge;
        float d = smoothstep(0.25f, 0.7f, shape * (0.6f + m));
        c = mix(c, mix(top, under, smoothstep(cy - half, cy + half, y)), d * 0.75f);
    };
    streak(250, 10, 540, 780, 21, hex(0x3b2552), hex(0x8a4b6a));
    streak(210, 8, 1290, 1586 + 200, 23, hex(0x34224e), hex(0x7d4466));
    streak(472, 7, 560, 790, 27, hex(0x9c5670), hex(0xf0a07c));
    streak(462, 8, 1280, 1586 + 200, 29, hex(0x9a5470), hex(0xe99479));
    return c;
}

// --- the far side of the lake ----------------------------------------------------------

float ridge_height(float x) {
    float h = 540;
    h -= 72 * glow(x, 0, 985, 0, 120, 1);   // the peak behind the lake, below the cloud band
    h -= 40 * glow(x, 0, 760, 0, 150, 1);
    h -= 55 * glow(x, 0, 1460, 0, 200, 1);
    h -= 20 * (fbm(x * 0.012f, 0.5f, 4, 5) - 0.5f) * 2;
    return h;
}

float hill_height(float x) {
    float h = 590 - 18 * glow(x, 0, 860, 0, 110, 1) - 10 * glow(x, 0, 1080, 0, 90, 1);
    h -= 8 * (fbm(x * 0.03f, 1.5f, 3, 7) - 0.5f) * 2;
    return h;
}

Rgb far_shore(float x, float y, Rgb c) {
    float r = ridge_height(x);
    if (y > r - 2) {
        float a = cover(r - y, 1.2f);
        // Haze: the ridge is bluish and fades into the glow at its foot.
        Rgb rock = mix(hex(0x5b3a66), hex(0x9a5a6c), smoothstep(r, r + 70, y));
        rock = rock * (0.9f + 0.2f * fbm(x * 0.02f, y * 0.05f, 4, 13));
        float rim = smoothstep(4, 0, y - r) * smoothstep(1250, 900, std::abs(x - 1000) + 900);
        rock = rock + hex(0xffb78a) * (0.35f * rim);
        c = mix(c, rock, a * 0.92f);
    }
    float hl = hill_height(x);
    if (y > hl - 2) {
        float a = cover(hl - y, 1.0f);
        Rgb hill = mix(hex(0x2c1a33), hex(0x3b2340), fbm(x * 0.04f, y * 0.08f, 3, 17));
        c = mix(c, hill, a);
        // A village on the far bank: a few warm windows.
        for (int i = 0; i < 9; ++i) {
            float wx = 872 + i * 27.0f + hash2(i, 1, 77) * 16;
            float wy = hill_height(wx) + 7 + hash2(i, 2, 77) * 7;
            if (wx > 1130) continue;
            float g = std::exp(-(std::pow((x - wx) / 1.6f, 2.0f) + std::pow((y - wy) / 1.6f, 2.0f)));
            c = c + hex(0xffc46a) * (g * 0.9f) + hex(0xff9a4a) * (0.1f * glow(x, y, wx, wy, 7, 5));
        }
    }
    return c;
}

// --- the lake --------------------------------------------------------------------------

Rgb far_scene(float x, float y);  // everything beyond the water, for its mirror image

float far_bank(float x) { return 606 + 21 * smoothstep(882, 1140, x); }
float near_shore(float x) { return 704 - 51 * smoothstep(1100, 1220, x); }

Rgb lake(float x, float y, Rgb c) {
    float top = far_bank(x);
    if (y < top - 1) return c;
    float a = cover(top - y, 1.0f);
    float depth = y - top;
    // The still water mirrors the far shore about its waterline, broken by ripples that
    // grow towards us.
    float ripple = fbm(x * 0.01f, y * 0.45f, 4, 31);
    float wobble = (ripple - 0.5f) * (3 + depth * 0.12f);
    Rgb mirror = far_scene(x + wobble, top - depth * 1.15f - 1);
    Rgb water = mirror * 0.62f + hex(0x1a1230) * 0.25f;
    water = mix(water, hex(0x241a38), smoothstep(20, 100, depth) * 0.55f);
    water = water * (0.88f + 0.26f * ripple);
    // Streaks of the village lights and the afterglow on the surface.
    for (int i = 0; i < 9; ++i) {
        float wx = 872 + i * 27.0f + hash2(i, 1, 77) * 16;
        if (wx > 1130) continue;
        float streak = std::exp(-std::pow((x - wx) / 2.2f, 2.0f)) * smoothstep(0, 8, depth) *
                       (1 - smoothstep(10, 60, depth)) * smoothstep(0.35f, 0.7f, ripple);
        water = water + hex(0xffb860) * (0.4f * streak);
    }
    water = water + hex(0xffcf9a) * (0.18f * glow(x, y, 1010, top + 6, 160, 10));
    // A thin bright line where the water meets the far bank.
    water = water + hex(0xffd8b0) * (0.18f * smoothstep(3, 0, depth));
    return mix(c, water, a);
}

// --- the cliff, the tower and the falls ------------------------------------------------

float cliff_top(float x) {
    // The cliff climbs out of the lake to the shoulder the tower stands on.
    if (x < 1040) return 1e9f;
    float t = 632 - 172 * smoothstep(1040, 1190, x);
    t = lerp(t, 444, smoothstep(1185, 1215, x));
    if (x > 1262) t = lerp(444, 418, smoothstep(1262, 1586, x));
    t += 9 * (fbm(x * 0.04f, 3.5f, 4, 51) - 0.5f);
    return t;
}

Rgb cliff(float x, float y, Rgb c) {
    float top = cliff_top(x);
    if (y < top - 2) return c;
    float a = cover(top - y, 1.0f);
    float strata = fbm(x * 0.03f, y * 0.11f, 5, 53);
    Rgb rock = mix(hex(0x1d1220), hex(0x3a2230), strata);
    // Sunset light on the faces that look left, towards the glow.
    float rim = smoothstep(14, 0, y - top) + 0.6f * smoothstep(1200, 1080, x);
    rock = rock + hex(0xd2735e) * (0.28f * clamp01(rim) * strata);
    // Vertical cracks break the face into crags.
    float crack = std::abs(fract(x / 37 + fbm(x * 0.02f, y * 0.01f, 3, 57) * 1.5f) - 0.5f);
    rock = rock * (0.8f + 0.2f * smoothstep(0.0f, 0.06f, crack));
    rock = mix(rock, hex(0x120a16), smoothstep(560, 640, y) * 0.4f);
    // The cave mouth the falls spring from.
    float cave = length((x - 1203) / 14, (y - 505) / 7) - 1;
    rock = mix(rock, hex(0x150b16), cover(cave * 10, 2.0f) * 0.8f);
    return mix(c, rock, a);
}

Rgb tower(float x, float y, Rgb c) {
    // A slender watchtower on the clifftop with a conical roof.
    float body = box(x, y, 1227, 280, 30 - (y - 100) * 0.012f, 176);
    float roof_half = lerp(0, 40, clamp01((y - 36) / 70));
    float roof = std::max(std::abs(x - 1227) - roof_half, std::max(36 - y, y - 108));
    float ledge = box(x, y, 1227, 111, 36, 4);
    float d = std::min({body, roof, ledge});
    if (d > 2) return c;
    float a = cover(d, 1.0f);
    float stone = fbm(x * 0.08f, y * 0.04f, 4, 61);
    Rgb wall = mix(hex(0x1a1020), hex(0x2d1b2b), stone);
    float lit_side = smoothstep(1227, 1199, x);
    wall = wall + hex(0xe0806a) * (0.25f * lit_side);
    // Courses of stone.
    float course = std::abs(fract(y / 16) - 0.5f);
    wall = wall * (0.88f + 0.12f * smoothstep(0.0f, 0.08f, course));
    if (roof < body && roof < ledge) {
        wall = mix(hex(0x231428), hex(0x51293d), lit_side);
        wall = wall * (0.85f + 0.25f * std::abs(std::sin((x - 1227) * 0.35f + y * 0.02f)));
    }
    // The high window: warm, arched, with a dark mullion.
    float window = std::min(box(x, y, 1227, 180, 6, 9), length(x - 1227, y - 171) - 6);
    float mullion = box(x, y, 1227, 178, 0.8f, 11);
    if (window < 1.5f) {
        Rgb lit = mix(hex(0xffe0a0), hex(0xff9e48), smoothstep(166, 190, y));
        wall = mix(wall, lit, cover(window, 1.0f));
        wall = mix(wall, hex(0x2a1410), cover(mullion, 0.8f) * 0.8f);
    }
    // A dark slit lower down, unlit.
    float slit = box(x, y, 1227, 330, 3, 10);
    wall = mix(wall, hex(0x0c070e), cover(slit, 1.0f));
    c = mix(c, wall, a);
    c = c + hex(0xffb060) * (0.14f * glow(x, y, 1227, 178, 26, 26));
    return c;
}

float falls_centre(float drop) { return 1200 + 11 * std::exp(-0.094f * drop) - 0.086f * drop; }

Rgb falls(float x, float y, Rgb c) {
    if (y < 500 || y > 700 || x < 1100 || x > 1300) return c;
    float drop = y - 509;
    float u = x - falls_centre(std::max(drop, 0.0f));
    float edge = std::min(u + 12, 13 - u);
    float top = drop + 3;
    float a = cover(-std::min(edge, top), 1.5f) * (1 - smoothstep(108, 122, drop));
    float streaks = fbm(u * 0.45f, y * 0.02f, 4, 71);
    Rgb water = mix(hex(0x8fa7c4), hex(0xf4f1ff), smoothstep(0.35f, 0.75f, streaks));
    water = water + hex(0xffb79a) * (0.25f * smoothstep(4, -12, u));  // glow-lit left side
    water = mix(water, hex(0x55688a), smoothstep(6, 14, u) * 0.5f);
    c = mix(c, water, a * 0.92f);
    // Mist and foam where it lands.
    float mist = glow(x, y, 1189, 619, 34, 12);
    float foam = fbm(x * 0.15f, y * 0.3f, 3, 73);
    c = mix(c, hex(0xe9ecf8), clamp01(mist * (0.55f + 0.6f * foam)) * 0.8f);
    return c;
}

// --- the terrace -----------------------------------------------------------------------

Rgb terrace(float x, float y, Rgb c) {
    float edge = near_shore(x);
    if (x < 560) edge = std::min(edge, 704.0f);
    if (y < edge - 1) return c;
    float a = cover(edge - y, 1.0f);
    Rgb floor;
    if (y < edge + 9) {
        // The coping along the terrace edge catches the last light.
        floor = mix(hex(0xb27a70), hex(0x5c3a48), smoothstep(edge, edge + 9, y));
        floor = floor * (0.9f + 0.2f * fbm(x * 0.1f, y * 0.2f, 3, 81));
        float joint = std::abs(fract((x + 7) / 58) - 0.5f);
        floor = floor * (0.7f + 0.3f * smoothstep(0.0f, 0.03f, joint));
    } else if (y < edge + 20) {
        floor = mix(hex(0x2a1a2c), hex(0x1a1020), smoothstep(edge + 9, edge + 20, y));
    } else {
        // Polished flagstones in perspective towards the far glow.
        float z = 230.0f / std::max(y - 560, 1.0f);
        float across = (x - 1000) * z / 230;
        float row = std::abs(fract(z * 2.2f) - 0.5f);
        float col = std::abs(fract(across * 2.0f + std::floor(z * 2.2f) * 0.5f) - 0.5f);
        float line_w = 0.02f / std::max(z, 0.2f);
        float grout = 1 - smoothstep(0.0f, line_w * 2.0f + 0.01f, std::min(row, col));
        float tone = fbm(x * 0.02f, y * 0.04f, 4, 83);
        floor = mix(hex(0x241829), hex(0x3a2637), tone);
        floor = mix(floor, hex(0x110a14), grout * 0.75f);
        // The sky's glow and the lake shine in the polished stone.
        float sheen = glow(x, y, 1010, edge + 40, 420, 90);
        floor = floor + hex(0xe39478) * (0.16f * sheen);
        // Reflections of the candles, 138 pixels below their flames.
        floor = floor + hex(0xffb25a) * (0.22f * glow(x, y, 1319, 863, 10, 40));
        floor = floor + hex(0xffb25a) * (0.18f * glow(x, y, 1373, 822, 10, 38));
        floor = floor + hex(0x40d0cc) * (0.10f * glow(x, y, 1518, 880, 40, 30));
        floor = floor * (1 - 0.35f * smoothstep(800, 992, y));
    }
    return mix(c, floor, a);
}

Rgb candle(float x, float y, Rgb c, float wick_x, float wick_y, float half_w, float height) {
    float base = wick_y + 6 + height;
    // Brass dish the candle stands in, with its shadow on the floor.
    c = mix(c, hex(0x0b060c), 0.55f * glow(x, y, wick_x + 6, base + 5, half_w * 2.6f, 5));
    float dish = std::max(std::abs(x - wick_x) - half_w * 1.9f, std::abs(y - (base - 1)) - 3.5f);
    float body = box(x, y, wick_x, wick_y + 6 + height / 2, half_w, height / 2);
    // A drip of wax down the front.
    float drip = segment(x, y, wick_x - half_w * 0.4f, wick_y + 8, wick_x - half_w * 0.4f, wick_y + 8 + height * 0.35f,
                         half_w * 0.18f);
    float wax = std::min(body, drip);
    if (wax < 2) {
        float side = (x - wick_x) / half_w;
        Rgb w = mix(hex(0xfff0cf), hex(0x8f6a5a), smoothstep(-0.6f, 1.0f, side));
        w = mix(w, hex(0xffd08a), smoothstep(30, 0, y - wick_y) * 0.7f);  // lit from its own flame
        w = mix(w, w * 0.55f, smoothstep(wick_y + height * 0.5f, base, y));
        c = mix(c, w, cover(wax, 1.0f));
    }
    if (dish < 2) {
        Rgb brass = mix(hex(0xe0a04e), hex(0x5a3320), smoothstep(-1, 5, y - (base - 4)));
        c = mix(c, brass, cover(dish, 1.0f));
    }
    // Wick and flame.
    c = mix(c, hex(0x1a0d08), cover(segment(x, y, wick_x, wick_y + 6, wick_x, wick_y - 1, 0.8f), 0.8f));
    float fy = (y - (wick_y - 9)) / 11;
    float flame = length((x - wick_x) / (3.6f * (1 - 0.45f * std::max(-fy, 0.0f))), fy) - 1;
    c = mix(c, mix(hex(0xffffff), hex(0xffa030), smoothstep(-1, 0.6f, fy)), cover(flame * 5, 1.0f));
    c = c + hex(0xffa850) * (0.35f * glow(x, y, wick_x, wick_y - 8, 22, 30));
    return c;
}

Rgb basin(float x, float y, Rgb c) {
    // A stone basin of glowing water at the terrace's right edge.
    float rim = length((x - 1518) / 62, (y - 806) / 17) - 1;
    float bowl = std::max(std::abs(x - 1518) - 52 + (y - 806) * 0.25f, std::max(806 - y, y - 846));
    float stem = box(x, y, 1518, 870, 16, 26);
    float foot = box(x, y, 1518, 900, 34, 6);
    float stone_d = std::min({bowl, stem, foot});
    if (stone_d < 2) {
        Rgb stone = mix(hex(0x4a3140), hex(0x1b111d), smoothstep(1480, 1560, x));
        stone = stone * (0.85f + 0.3f * fbm(x * 0.08f, y * 0.08f, 3, 91));
        stone = stone + hex(0x2dbdb5) * (0.25f * smoothstep(830, 806, y));
        c = mix(c, stone, cover(stone_d, 1.0f));
    }
    if (rim < 0.15f) {
        float water = length((x - 1518) / 56, (y - 805) / 13.5f) - 1;
        Rgb lip = mix(hex(0x9d7a7c), hex(0x4a3140), smoothstep(792, 822, y));
        c = mix(c, lip, cover(rim * 15, 1.0f));
        Rgb teal = mix(hex(0x7ff5e4), hex(0x1a7c86), smoothstep(0, 1, length((x - 1512) / 50, (y - 803) / 12)));
        c = mix(c, teal, cover(water * 13, 1.0f));
    }
    c = c + hex(0x3cc9c0) * (0.16f * glow(x, y, 1518, 790, 70, 40));
    return c;
}

// --- the observatory: pillar, eave, lantern, hanging crystal -----------------------------

Rgb observatory(float x, float y, Rgb c) {
    // The roof's underside across the top left, sloping up towards the view.
    float eave = 58 + 40 * smoothstep(880, 420, x) - x * 0.0f;
    float eave_edge = (x < 880) ? eave + 0 : -1e9f;
    if (x < 900 && y < eave_edge + 2) {
        float a = cover(y - eave_edge, 1.0f) * (1 - smoothstep(880, 900, x));
        Rgb wood = mix(hex(0x160c16), hex(0x2a1822), fbm(x * 0.01f, y * 0.2f, 4, 101));
        float beam = std::abs(fract(x / 96) - 0.5f);
        wood = wood * (0.75f + 0.25f * smoothstep(0.05f, 0.12f, beam));
        wood = wood + hex(0xd27a5c) * (0.22f * smoothstep(eave_edge - 8, eave_edge, y));
        c = mix(c, wood, a);
    }
    // The carved pillar on the left; the room behind it lies in shadow.
    float pillar = box(x, y, 505, 500, 38, 500);
    float capital = box(x, y, 505, 118, 52 - (y - 100) * 0.35f, 18);
    float d = std::min(pillar, capital);
    if (x < 470) {
        // Inside: dark wall with a warm arched doorway far back.
        Rgb wall = mix(hex(0x120a17), hex(0x1f1422), fbm(x * 0.015f, y * 0.015f, 4, 103));
        float door = std::min(box(x, y, 250, 560, 70, 140), length(x - 250, y - 420) - 70);
        // Deep in the room a doorway holds a little warm light near the floor.
        Rgb doorway = mix(hex(0x1c0f16), hex(0x3a1f1c), smoothstep(420, 700, y));
        wall = mix(wall, doorway, cover(door, 1.0f) * 0.85f);
        wall = wall + hex(0xff9a50) * (0.05f * glow(x, y, 250, 690, 90, 60));
        float shelf = std::abs(fract(y / 74) - 0.5f);
        wall = wall * (0.9f + 0.1f * smoothstep(0.0f, 0.05f, shelf));
        c = mix(c, wall, smoothstep(472, 466, x) * (y > eave_edge ? 1.0f : 0.0f));
    }
    if (d < 2) {
        float side = (x - 505) / 38;
        Rgb stone = mix(hex(0x5e3c4a), hex(0x140b16), smoothstep(-0.9f, 1.0f, side));
        stone = stone + hex(0xe58a68) * (0.25f * smoothstep(0.2f, 1.0f, side) * smoothstep(600, 200, y));
        float flute = std::abs(std::sin((x - 467) * 0.32f));
        if (pillar <= capital) stone = stone * (0.82f + 0.18f * flute);
        stone = stone * (0.9f + 0.2f * fbm(x * 0.05f, y * 0.02f, 3, 105));
        c = mix(c, stone, cover(d, 1.0f));
    }
    // Wrought-iron bracket from the pillar to the lantern's chain.
    float arm = segment(x, y, 540, 150, 775, 150, 2.6f);
    float brace = segment(x, y, 545, 210, 650, 152, 2.0f);
    float curl = std::abs(length(x - 610, y - 172) - 16) - 1.6f;
    float curl_cut = (y < 172 && x > 610) ? 1e9f : curl;
    float iron = std::min({arm, brace, curl_cut});
    c = mix(c, hex(0x120a0c), cover(iron, 1.0f));
    c = c + hex(0xffb060) * (0.25f * cover(arm + 1.2f, 1.0f) * glow(x, y, 762, 200, 60, 60));
    // Chain links.
    if (x > 755 && x < 770 && y > 150 && y < 226) {
        float link = std::abs(length((x - 762) / 3.2f, (fract((y - 150) / 10) - 0.5f) * 10 / 4.5f) - 1) - 0.3f;
        c = mix(c, hex(0x1a100e), cover(link * 3, 1.0f));
    }
    // The lantern: a cap, a glass body with iron bars and a flame, a foot.
    float cap = std::max(std::abs(x - 762) - lerp(4, 24, clamp01((y - 222) / 16)), std::abs(y - 231) - 9);
    float glass = box(x, y, 762, 266, 16, 26);
    float foot = std::max(std::abs(x - 762) - lerp(20, 6, clamp01((y - 292) / 12)), std::abs(y - 298) - 6);
    float bars = std::min(box(x, y, 762, 266, 1.4f, 26), std::min(box(x, y, 747, 266, 1.6f, 26), box(x, y, 777, 266, 1.6f, 26)));
    c = c + hex(0xff9d45) * (0.35f * glow(x, y, 762, 268, 80, 80));
    if (glass < 2) {
        Rgb inner = mix(hex(0xfff0b8), hex(0xf08a30), smoothstep(0, 24, length(x - 762, y - 270)));
        c = mix(c, inner, cover(glass, 1.0f));
        float fy = (y - 266) / 11;
        float flame = length((x - 762) / (4.5f * (1 - 0.4f * std::max(-fy, 0.0f))), fy) - 1;
        c = mix(c, hex(0xffffff), cover(flame * 6, 1.0f));
    }
    c = mix(c, hex(0x1c0f0a), cover(std::min({cap, foot, bars}), 1.0f));
    // A violet crystal hanging from the eave, catching the lantern light.
    float thread = segment(x, y, 690, 96, 690, 318, 0.7f);
    c = mix(c, hex(0x2a1a22), cover(thread, 0.8f) * 0.9f);
    float cy = (y - 340) / 24;
    float crystal = std::abs(x - 690) / 9 + std::abs(cy) - 1;
    if (crystal < 0.3f) {
        Rgb facet = x < 690 ? hex(0xd9c6ff) : hex(0x7156b8);
        facet = mix(facet, hex(0xfff4ff), smoothstep(0.2f, -0.9f, cy) * (x < 690 ? 0.6f : 0.2f));
        c = mix(c, facet, cover(crystal * 9, 1.0f));
    }
    c = c + hex(0xa98cff) * (0.12f * glow(x, y, 690, 340, 34, 42));
    return c;
}

// Climbing ivy along the pillar and hanging from the eave's end: dark leaves that frame
// the view without hiding anything the shader lights.
Rgb ivy(float x, float y, Rgb c) {
    auto leaves = [&](float cx, float cy, float rx, float ry, int seed) {
        float shape = glow(x, y, cx, cy, rx, ry);
        if (shape < 0.02f) return;
        float n = fbm(x * 0.09f, y * 0.09f, 4, seed);
        float m = smoothstep(0.5f, 0.56f, n * 0.7f + shape * 0.55f);
        Rgb leaf = mix(hex(0x0e1410), hex(0x2b3a26), smoothstep(0.5f, 0.8f, n));
        leaf = leaf + hex(0xd8875e) * (0.12f * smoothstep(0.62f, 0.8f, n));
        c = mix(c, leaf, m);
    };
    leaves(470, 150, 70, 120, 111);
    leaves(545, 620, 40, 90, 113);
    leaves(860, 80, 50, 36, 115);
    leaves(1586, 455, 80, 150, 117);
    return c;
}

Rgb far_scene(float x, float y) {
    Rgb c = sky(x, y);
    c = clouds(x, y, c);
    c = far_shore(x, y, c);
    c = cliff(x, y, c);
    c = tower(x, y, c);
    return falls(x, y, c);
}

}  // namespace

void shade_background(float x, float y, float out[4]) {
    Rgb c = far_scene(x, y);
    c = lake(x, y, c);
    c = falls(x, y, c);
    c = terrace(x, y, c);
    c = basin(x, y, c);
    c = candle(x, y, c, 1373, 684, 10, 86);
    c = candle(x, y, c, 1319, 725, 9, 58);
    c = observatory(x, y, c);
    c = ivy(x, y, c);
    // A soft vignette keeps the eye on the lit middle of the scene.
    float v = length((x - W * 0.62f) / W, (y - H * 0.55f) / H);
    c = c * (1 - 0.35f * smoothstep(0.35f, 0.85f, v));
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = 1;
}

}  // namespace art
