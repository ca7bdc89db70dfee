// Which left panel shows for which state, and the looks its controls take: focus and
// hover, the local-test panel, the progress fill's limits, the corner "Log out".
#include "stage.h"

#include "build_settings.h"
#include "screen/palette.h"
#include "screen/text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace qlm::screen::testing {
namespace {

using shell::Color;
using shell::rgb;

enum class Frame { Panel, Corner };

// A probe: the colour of a vertical gradient layer (top..bottom over y0..y0+h) at a point.
struct Probe {
    Frame frame;
    float x, y;
    Color top, bottom;
    float y0, h;
    bool present = true;  // false: that colour must NOT be there
};

struct PanelCase {
    const char* name;
    std::function<void(StagedView&)> stage;
    std::vector<Probe> probes;
};

constexpr Color PRIMARY_LIT_TOP = rgb(0xE6503C), PRIMARY_LIT_BOTTOM = rgb(0x9D1025);
constexpr Color PRIMARY_TOP = rgb(0xC83737), PRIMARY_BOTTOM = rgb(0x790E27);
constexpr Color SECONDARY_LIT_TOP = rgb(0x63456A), SECONDARY_LIT_BOTTOM = rgb(0x321E46);
constexpr Color SECONDARY_TOP = rgb(0x42304F), SECONDARY_BOTTOM = rgb(0x1C132D);
constexpr Color FIELD_TOP = rgb(0x2B203A), FIELD_BOTTOM = rgb(0x130E23);
constexpr Color FILL_TOP = rgb(0xFFE89C), FILL_BOTTOM = rgb(0xD88035);

void point_at(StagedView& view, float panel_x, float panel_y) {
    view.pointer = {view.layout.panel.x + panel_x * view.layout.panel.s,
                    view.layout.panel.y + panel_y * view.layout.panel.s};
}

const std::vector<PanelCase>& cases() {
    static const std::vector<PanelCase> all = {
        {"focus 1 lights the second choice only",
         [](StagedView& v) { v.focus = SignInFocus::create_account; },
         {{Frame::Panel, 64, 330, PRIMARY_TOP, PRIMARY_BOTTOM, 302, 42},
          {Frame::Panel, 64, 400, SECONDARY_LIT_TOP, SECONDARY_LIT_BOTTOM, 370, 36}}},
        {"focus 0 and the pointer on the second choice light both",
         [](StagedView& v) { point_at(v, 200, 400); },
         {{Frame::Panel, 64, 330, PRIMARY_LIT_TOP, PRIMARY_LIT_BOTTOM, 302, 42},
          {Frame::Panel, 64, 400, SECONDARY_LIT_TOP, SECONDARY_LIT_BOTTOM, 370, 36}}},
        {"local-test session: a lit Log out and no second button",
         [](StagedView& v) { v.session_user = "tester"; },
         {{Frame::Panel, 64, 330, PRIMARY_LIT_TOP, PRIMARY_LIT_BOTTOM, 302, 42},
          {Frame::Panel, 64, 400, FIELD_TOP, FIELD_BOTTOM, 220, 230}}},
        {"a worker's status wins over the local-test session",
         [](StagedView& v) { v.session_user = "tester", v.status = StatusView{"Logging out", 0.5f}; },
         {{Frame::Panel, 100, 349.5f, FILL_TOP, FILL_BOTTOM, 347, 9},
          {Frame::Panel, 64, 330, PRIMARY_LIT_TOP, PRIMARY_LIT_BOTTOM, 302, 42, false}}},
        {"an account wins over a running worker",
         [](StagedView& v) { v.status = StatusView{"Checking for updates", 0.5f}, v.account = AccountView{"quindle", "0.1.19"}; },
         {{Frame::Panel, 64, 450, PRIMARY_TOP, PRIMARY_BOTTOM, 416, 40},
          {Frame::Corner, 870, 570, SECONDARY_TOP, SECONDARY_BOTTOM, 550, 26}}},
        {"no account, no corner Log out",
         [](StagedView&) {},
         {{Frame::Corner, 870, 570, SECONDARY_TOP, SECONDARY_BOTTOM, 550, 26, false}}},
        {"progress 1.5 fills the track and no more",
         [](StagedView& v) { v.status = StatusView{"Downloading game", 1.5f}; },
         {{Frame::Panel, 330, 349.5f, FILL_TOP, FILL_BOTTOM, 347, 9},
          {Frame::Panel, 345.5f, 349.5f, FILL_TOP, FILL_BOTTOM, 347, 9, false}}},
        {"progress 0.5 ends half way",
         [](StagedView& v) { v.status = StatusView{"Downloading game", 0.5f}; },
         {{Frame::Panel, 190, 349.5f, FILL_TOP, FILL_BOTTOM, 347, 9},
          {Frame::Panel, 330, 349.5f, FILL_TOP, FILL_BOTTOM, 347, 9, false}}},
    };
    return all;
}

TEST(Panels, EachStateShowsItsPanelAndLooks) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    ScreenWindow window;
    ASSERT_TRUE(window.open(1000, 600)) << window.error();
    for (const PanelCase& c : cases()) {
        SCOPED_TRACE(c.name);
        hub::HubState hub = staged_hub();
        StagedView view = staged_view(Preview::SignIn, hub, window.resources());
        c.stage(view);
        const shell::Image image = draw_frame(view);
        for (const Probe& p : c.probes) {
            const Anchor& a = p.frame == Frame::Panel ? view.layout.panel : view.layout.corner;
            const Color got = image.pixel(int(a.x + a.s * p.x), int(a.y + a.s * p.y));
            const Color wanted = between(p.top, p.bottom, (std::floor(p.y) + 0.5f - p.y0) / p.h);
            SCOPED_TRACE(::testing::Message() << "probe " << p.x << ", " << p.y);
            if (p.present)
                EXPECT_TRUE(near_colour(got, wanted, 12));
            else
                EXPECT_FALSE(near_colour(got, wanted, 12));
        }
    }
}

TEST(Panels, StatusDotTakesTheWorldsColour) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    ScreenWindow window;
    ASSERT_TRUE(window.open(1000, 600)) << window.error();
    using Kind = hub::WorldStatus::Kind;
    struct Case { hub::WorldStatus status; Color colour; };
    const Case kCases[] = {
        {{Kind::checking}, LILAC},         {{Kind::offline}, SALMON},
        {{Kind::maintenance}, GOLD},       {{Kind::local_test}, GOLD},
        {{Kind::online, 40, 40, 12}, GOLD}, {{Kind::online, 0, 1, 12}, MINT},
    };
    for (const Case& c : kCases) {
        hub::HubState hub = staged_hub();
        hub.status = c.status;
        StagedView view = staged_view(Preview::SignIn, hub, window.resources());
        const shell::Image image = draw_frame(view);
        EXPECT_TRUE(near_colour(image.pixel(40, 564), c.colour, 10)) << hub::world_status_text(c.status);
        // The dark ring around it.
        EXPECT_TRUE(near_colour(image.pixel(40, 559), rgb(0x170F20), 10)) << hub::world_status_text(c.status);
    }
}

// Where a text was expected: its string, font, left edge, baseline, size and colour, in a
// frame whose origin is the window's top-left at scale 1 (a 1000 x 600 window).
struct TextAt {
    const char* what;
    std::string text;
    const shell::Font* font;
    float x, baseline;
    int size;
    Color colour;
};

// The pixels of `colour` in the box round a text's place.
std::vector<bool> ink(const shell::Image& image, const TextAt& t, float width) {
    std::vector<bool> mask;
    for (int y = int(t.baseline) - t.size - 4; y <= int(t.baseline) + 5; ++y)
        for (int x = int(t.x) - 6; x <= int(t.x + width) + 6; ++x) mask.push_back(near_colour(image.pixel(x, y), t.colour, 60));
    return mask;
}

// The frame shows the text as drawing it alone, at its place, over black would.
void expect_text(const shell::Image& frame, const TextAt& t) {
    SCOPED_TRACE(t.what);
    const float width = text_width(*t.font, t.text, t.size);
    shell::begin_frame();
    shell::set_default_camera();
    shell::clear(rgb(0x000000));
    draw_crisp_text(t.text, *t.font, t.x, t.baseline, float(t.size), t.colour);
    auto alone = shell::read_frame();
    shell::end_frame();
    ASSERT_TRUE(alone);
    const std::vector<bool> wanted = ink(*alone, t, width), got = ink(frame, t, width);
    int strokes = 0, differ = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) strokes += wanted[i], differ += wanted[i] != got[i];
    ASSERT_GT(strokes, 20);
    // Measured: in place, at most 11 % of the ink differs with FreeType's hinted glyphs and
    // 21 % with stb_truetype's unhinted ones ("34 ms", 48 ink pixels, its edges blending
    // across the threshold over the strip); one pixel off in x or y, at least 59 %.
    EXPECT_LT(differ, strokes / 3) << differ << " of " << strokes << " ink pixels differ";
}

TEST(Panels, BottomStripAndMessageTextsSitOnTheirLines) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    ScreenWindow window;
    ASSERT_TRUE(window.open(1000, 600)) << window.error();
    ScreenResources& r = window.resources();
    const shell::Font& regular = regular_font(r);
    const std::string version = "Launcher v1.0." + std::to_string(build::LAUNCHER_BUILD);
    // 1000 x 600: the corner and panel frames both start at the window's corner, scale 1.
    const float players_x = 40 + 13 + text_width(bold_font(r), "World online", 14) + 26;
    const float latency_x = players_x + text_width(regular, "187/400 players", 14) + 26;
    for (bool account : {true, false}) {
        SCOPED_TRACE(account ? "with an account" : "without an account");
        hub::HubState hub = staged_hub();
        StagedView view = staged_view(account ? Preview::Ready : Preview::Error, hub, r);
        if (account) view.message = "Release verification failed.";
        const shell::Image frame = draw_frame(view);
        const float right = account ? 826 : 966;
        expect_text(frame, {.what = "status", .text = "World online", .font = &bold_font(r), .x = 53, .baseline = 569,
                            .size = 14, .colour = MINT});
        expect_text(frame, {.what = "players", .text = "187/400 players", .font = &regular, .x = players_x,
                            .baseline = 569, .size = 14, .colour = CREAM});
        expect_text(frame, {.what = "latency", .text = "34 ms", .font = &regular, .x = latency_x, .baseline = 569,
                            .size = 14, .colour = CREAM});
        expect_text(frame, {.what = "version", .text = version, .font = &regular,
                            .x = right - text_width(regular, version, 12), .baseline = 568, .size = 12, .colour = LILAC});
        // The diamonds before the two figures.
        for (float x : {players_x - 13, latency_x - 13}) EXPECT_TRUE(near_colour(frame.pixel(int(x), 564), rgb(0xB59068), 30)) << x;
        // The message under the sign-in choices, or under "Play".
        expect_text(frame, {.what = "message", .text = view.message, .font = &regular, .x = 56,
                            .baseline = account ? 492.0f : 435.0f, .size = 13, .colour = SALMON});
    }
}

TEST(Panels, IndeterminateSegmentSwingsAcrossTheTrack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: DISPLAY is unset; run under xvfb-run -a or scripts/test";
    ScreenWindow window;
    ASSERT_TRUE(window.open(1000, 600)) << window.error();
    hub::HubState hub = staged_hub();
    StagedView view = staged_view(Preview::SignIn, hub, window.resources());
    view.status = StatusView{"Signing in", 0.0f};
    // The segment's 64 units start at 58 + 220 * (0.5 + 0.5 sin 2t), t the frame's seconds.
    for (float t : {0.0f, 0.3f, 0.785398f, 2.356194f, 10.0f}) {
        SCOPED_TRACE(::testing::Message() << "t = " << t);
        view.seconds = t;
        const shell::Image image = draw_frame(view);
        int first = -1;
        for (int x = 56; x < 344; ++x)
            if (image.pixel(x, 349).r > 200) {
                first = x;
                break;
            }
        EXPECT_NEAR(first, 58 + 220 * (0.5f + 0.5f * std::sin(2 * t)), 1.5f);
        int lit = 0;
        for (int x = first; x < 344; ++x) lit += image.pixel(x, 349).r > 200;
        EXPECT_NEAR(lit, 64, 3);  // the segment; its star sits lower, on the middle line
    }
}

}  // namespace
}  // namespace qlm::screen::testing
