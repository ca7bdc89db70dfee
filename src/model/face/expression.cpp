// The idle expression timeline: a gaze cycle of 11.7 s, a blink cycle of 17 s, a slow smile.
#include "model/face/expression.h"

#include <algorithm>
#include <cmath>

namespace qlm::model {

namespace {

constexpr float GAZE_CYCLE = 11.7f;
constexpr float GAZE_MOVE = 0.14f;
constexpr float BLINK_CYCLE = 17.0f;

struct GazeKey {
    float at, x, y;
};
constexpr GazeKey GAZE_KEYS[] = {
    {1.4f, -0.78f, 0.22f}, {2.36f, 0, 0}, {4.8f, 0.58f, -0.31f}, {5.28f, 0.77f, 0.21f},
    {6.44f, 0, 0},         {9.3f, -0.36f, -0.46f}, {10.2f, 0, 0},
};
constexpr float BLINK_TIMES[] = {2.7f, 6.09f, 6.4f, 11.04f, 14.9f};

float cycle_time(float c, float period) {
    float t = std::fmod(c, period);
    if (t < 0) t += period;
    // A non-finite clock would poison every feature of the face; treat it as the start.
    return std::isfinite(t) ? t : 0.0f;
}

float unit(float x) { return std::clamp(x, 0.0f, 1.0f); }

}  // namespace

float smoothstep(float x) { return x * x * (3 - 2 * x); }

Expression expression(float c, float exertion, float surprise) {
    Expression e;
    e.exertion = exertion;
    e.surprise = surprise;

    float t = cycle_time(c, GAZE_CYCLE);
    float gx = 0, gy = 0;
    for (const GazeKey& key : GAZE_KEYS) {
        float k = smoothstep(unit((t - key.at) / GAZE_MOVE));
        gx += (key.x - gx) * k;
        gy += (key.y - gy) * k;
    }
    e.look_x = gx * (1 - exertion);
    e.look_y = gy * (1 - exertion);

    float u = cycle_time(c, BLINK_CYCLE);
    float openness = 1;
    for (float at : BLINK_TIMES)
        openness *= 1 - smoothstep(unit((u - at) / 0.066f)) + smoothstep(unit((u - at - 0.08f) / 0.11f));
    e.openness = openness;

    e.smile = (1 - surprise) * (1 - exertion) * (0.64f + 0.32f * std::sin(1.32f * c));
    return e;
}

}  // namespace qlm::model
