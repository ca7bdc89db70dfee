// The studio intro: a 2.1-second animated word-mark with a gold arc and star, played before
// the first launcher screen, and the tool that saves one frame of it. The drawing is a pure
// function of the elapsed time. Depends on the shell only.
#pragma once

#include "common/message.h"
#include "shell/input.h"
#include "shell/types.h"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qlm::studio {

inline constexpr float INTRO_SECONDS = 2.1f;
inline constexpr float PREVIEW_SECONDS = 1.22f;
inline constexpr std::string_view PREVIEW_PATH = "target/brindle.png";

inline constexpr shell::Color BACKGROUND = shell::rgb(0x081b2a);
inline constexpr shell::Color GOLD = shell::rgb(0xffdc8a);  // 255, 220, 138: arc and star

// One letter: 8 rows of 5 columns, the highest of the low five bits is the leftmost column.
using LetterBitmap = std::array<std::uint8_t, 8>;

// The five letters of the studio's word-mark.
extern const std::array<LetterBitmap, 5> WORD_MARK;

// A filled block of the word-mark in design units, with its alpha (0..1).
struct Block {
    shell::Rect rect;
    float alpha = 0;
};

// The word-mark's blocks at time `t`, letter by letter, row by row.
std::vector<Block> word_mark_blocks(float t);

// The arc's progress at `t` (0..1) and its curve at parameter p.
float arc_progress(float t);
shell::Vec2 arc_point(float p);

// Size of the star at the arc's head at `t`.
float star_size(float t);

// Alpha of the closing fade at `t` (0..1).
float fade_alpha(float t);

// Draws one intro frame at `t` into the current window frame.
void draw_intro_frame(float t);

// True when the intro ends this frame: its time is up, or a key or the primary button was pressed.
bool intro_finished(double elapsed, const shell::FrameInput& input);

// The intro as the frame loop plays it; the caller discards the frame's presses when done.
class IntroPlayer {
public:
    // `start` is the shell's clock (seconds) at the first intro frame.
    explicit IntroPlayer(double start) : start_(start) {}

    // Plays the frame at `now`; false when the intro is over and nothing was drawn.
    bool play_frame(double now, const shell::FrameInput& input);

private:
    double start_;
};

// Draws the frame at 1.22 s and saves it at `path` (its folder is created when missing).
std::expected<void, Message> save_studio_preview(const std::filesystem::path& path = PREVIEW_PATH);

}  // namespace qlm::studio
