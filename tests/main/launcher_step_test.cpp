#include "appearance/load_appearance.h"
#include "common/controls.h"
#include "common/screen_layout.h"
#include "hub/hub.h"
#include "main/launcher_step.h"
#include "settings/settings_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

namespace qlm::main {
namespace {

using namespace std::chrono_literals;

const GameTicket kTicket{"quindle", std::string(64, 'a')};

// A 1600 x 600 window: scale 1, but the panel and corner frames sit away from (0, 0), so a
// hit test done in the wrong frame misses.
constexpr float kWidth = 1600, kHeight = 600;

ReadyGame ready_game(MonotonicClock::time_point checked_at) {
    ReadyGame game;
    game.ticket = kTicket;
    game.version = "0.1.19";
    game.executable = "/install/abc.exe";
    game.checked_at = checked_at;
    return game;
}

const ServiceProfile kLocalTest{.game_server_url = {}, .account_url = {}, .ca_pem = {},
                                .kind = ServiceKind::local_sign_in_test};
const MonotonicClock::time_point kT0 = MonotonicClock::time_point{} + 1000s;

// A frame state as start-up leaves it, without reading the settings file.
FrameState staged_frame(LaunchMode mode) {
    FrameState frame;
    frame.launcher = initial_launcher_state(mode);
    frame.news = hub::start_hub(kLocalTest);
    frame.preview = screen::initial_preview_state({}, kT0);
    return frame;
}

struct Harness {
    FrameState frame = staged_frame(LaunchMode::normal);
    LauncherState& state = frame.launcher;
    std::optional<EventSender> events;  // our side of the worker queue, when one is faked
    MonotonicClock::time_point t0 = kT0;

    FrameInput input() const {
        FrameInput in;
        in.window_width = kWidth;
        in.window_height = kHeight;
        return in;
    }
    FrameEffects step(const FrameInput& in) { return step_frame(frame, in, t0, 1.0f / 60); }
    FrameEffects step(const FrameInput& in, MonotonicClock::time_point now) {
        return step_frame(frame, in, now, 1.0f / 60);
    }

    // Input with a click at design point (x, y) of the panel or corner frame.
    FrameInput click_panel(float x, float y) const { return click_at(compute_screen_layout(kWidth, kHeight).panel, x, y); }
    FrameInput click_corner(float x, float y) const { return click_at(compute_screen_layout(kWidth, kHeight).corner, x, y); }
    FrameInput click_at(const Anchor& a, float x, float y) const {
        FrameInput in = input();
        in.primary_pressed = true;
        in.pointer_x = a.x + a.s * x;
        in.pointer_y = a.y + a.s * y;
        return in;
    }

    void give_worker() {
        auto [sender, receiver] = make_channel<WorkerEvent>();
        state.worker = std::move(receiver);
        events = std::move(sender);
    }
    void send(WorkerEvent event) { ASSERT_TRUE(events->send(std::move(event))); }
};

// The sign-in job a step asked for, or a failure.
const SignIn* sign_in_job(const FrameEffects& effects) {
    if (!effects.start_job) return nullptr;
    return std::get_if<SignIn>(&*effects.start_job);
}

TEST(LauncherStep, StartsWithTheInitialValues) {
    auto state = initial_launcher_state(launch_mode("--preview-news"));
    EXPECT_EQ(state.mode, LaunchMode::news_preview);
    EXPECT_TRUE(is_preview(state.mode));
    EXPECT_FALSE(state.session || state.ready || state.worker || state.cancel);
    EXPECT_EQ(state.focus, SignInFocus::log_in);
    EXPECT_EQ(state.message, "");
    EXPECT_EQ(state.status_text, "Signing in");
    EXPECT_EQ(state.status_progress, 0);
    EXPECT_EQ(screen_of(state), Screen::sign_in);
    EXPECT_FALSE(is_preview(initial_launcher_state(launch_mode("--previe")).mode));
}

enum class Starts { nothing, log_in, create_account };

struct SignInCase {
    const char* name;
    SignInFocus focus = SignInFocus::log_in;
    bool tab = false, enter = false, space = false;
    bool click = false;
    float x = 0, y = 0;  // panel units
    Starts starts = Starts::nothing;
};

constexpr SignInFocus kCreate = SignInFocus::create_account;

constexpr SignInCase kSignIn[] = {
    {.name = "click create", .click = true, .x = 200, .y = 388, .starts = Starts::create_account},
    {.name = "click create, top-left edge", .click = true, .x = 56, .y = 366, .starts = Starts::create_account},
    {.name = "click create, bottom-right edge", .click = true, .x = 344, .y = 410, .starts = Starts::create_account},
    {.name = "click log in", .focus = kCreate, .click = true, .x = 200, .y = 320, .starts = Starts::log_in},
    {.name = "click log in, top-left edge", .click = true, .x = 56, .y = 298, .starts = Starts::log_in},
    {.name = "click log in, bottom-right edge", .click = true, .x = 344, .y = 348, .starts = Starts::log_in},
    {.name = "click left of log in", .click = true, .x = 55.9f, .y = 320},
    {.name = "click right of create", .click = true, .x = 344.1f, .y = 388},
    {.name = "click between the buttons", .click = true, .x = 200, .y = 357},
    {.name = "click below create", .click = true, .x = 200, .y = 410.1f},
    {.name = "pointer on log in without a click", .x = 200, .y = 320},
    {.name = "enter, focus 0", .enter = true, .starts = Starts::log_in},
    {.name = "enter, focus 1", .focus = kCreate, .enter = true, .starts = Starts::create_account},
    {.name = "space, focus 0", .space = true, .starts = Starts::log_in},
    {.name = "space, focus 1", .focus = kCreate, .space = true, .starts = Starts::create_account},
    {.name = "tab then enter", .tab = true, .enter = true, .starts = Starts::create_account},
    {.name = "tab then space from focus 1", .focus = kCreate, .tab = true, .space = true, .starts = Starts::log_in},
    {.name = "enter while clicking log in with focus 1", .focus = kCreate, .enter = true, .click = true, .x = 200, .y = 320, .starts = Starts::create_account},
    {.name = "click create wins over enter with focus 0", .enter = true, .click = true, .x = 200, .y = 388, .starts = Starts::create_account},
    {.name = "tab alone", .tab = true},
};

TEST(LauncherStep, SignInScreenChoosesTheFirstMatchingAction) {
    for (const auto& c : kSignIn) {
        Harness h;
        h.state.focus = c.focus;
        h.state.message = "old message";
        FrameInput in = c.click ? h.click_panel(c.x, c.y) : h.input();
        if (!c.click) {  // the pointer rests on "Log in" so that only the click flag matters
            in = h.click_panel(c.x, c.y);
            in.primary_pressed = false;
        }
        in.tab = c.tab;
        in.enter = c.enter;
        in.space = c.space;
        FrameEffects effects = h.step(in);
        const SignIn* job = sign_in_job(effects);
        if (c.starts == Starts::nothing) {
            EXPECT_FALSE(effects.start_job) << c.name;
            EXPECT_EQ(h.state.message, "old message") << c.name;
            EXPECT_FALSE(h.state.cancel) << c.name;
            continue;
        }
        ASSERT_TRUE(job) << c.name;
        EXPECT_EQ(job->page == AccountPage::create_account, c.starts == Starts::create_account) << c.name;
        EXPECT_EQ(h.state.message, "") << c.name;
        EXPECT_EQ(h.state.status_text, "Finish in browser (Esc to cancel)") << c.name;
        EXPECT_TRUE(h.state.cancel) << c.name;
        EXPECT_FALSE(effects.close) << c.name;
    }
}

TEST(LauncherStep, TabTogglesFocusBothWays) {
    Harness h;
    FrameInput in = h.input();
    in.tab = true;
    h.step(in);
    EXPECT_EQ(h.state.focus, SignInFocus::create_account);
    h.step(in);
    EXPECT_EQ(h.state.focus, SignInFocus::log_in);
}

TEST(LauncherStep, SignInJobCarriesTheCancelQueueAndThePage) {
    Harness h;
    FrameInput in = h.input();
    in.enter = true;
    FrameEffects effects = h.step(in);
    ASSERT_TRUE(effects.start_job);
    auto& job = std::get<SignIn>(*effects.start_job);
    EXPECT_EQ(job.page, AccountPage::log_in);
    EXPECT_FALSE(job.cancel.try_receive());
    ASSERT_TRUE(h.state.cancel->send(CancelRequest{}));
    EXPECT_TRUE(job.cancel.try_receive());
}

TEST(LauncherStep, EscapeCancelsASignInFirstAndClosesOnTheSecondPress) {
    Harness h;
    EXPECT_TRUE([&] {
        FrameInput in = h.input();
        in.escape = true;
        Harness fresh;
        return fresh.step(in).close;  // plain sign-in screen: close
    }());

    FrameInput enter = h.input();
    enter.enter = true;
    FrameEffects started = h.step(enter);
    auto job = std::get<SignIn>(std::move(*started.start_job));
    h.give_worker();

    FrameInput escape = h.input();
    escape.escape = true;
    FrameEffects first = h.step(escape);
    EXPECT_FALSE(first.close);
    EXPECT_FALSE(h.state.cancel);
    EXPECT_EQ(h.state.status_text, "Cancelling sign-in");
    EXPECT_EQ(h.state.status_progress, 0);
    EXPECT_TRUE(job.cancel.try_receive());
    EXPECT_FALSE(job.cancel.try_receive());
    EXPECT_EQ(screen_of(h.state), Screen::working);

    EXPECT_TRUE(h.step(escape).close);
}

TEST(LauncherStep, CancelledSignInEndsLikeAnyFailedRun) {
    Harness h;
    FrameInput enter = h.input();
    enter.enter = true;
    h.step(enter);
    h.give_worker();
    h.state.focus = SignInFocus::create_account;
    FrameInput escape = h.input();
    escape.escape = true;
    h.step(escape);
    h.send(Failed{"Sign-in cancelled."});
    h.step(h.input());
    EXPECT_EQ(screen_of(h.state), Screen::sign_in);
    EXPECT_EQ(h.state.message, "Sign-in cancelled.");
    EXPECT_EQ(h.state.focus, SignInFocus::log_in);
}

TEST(LauncherStep, EscapeClosesEveryScreenWithoutACancelQueue) {
    for (Screen screen : {Screen::working, Screen::local_session, Screen::ready}) {
        Harness h;
        if (screen == Screen::working) h.give_worker();
        if (screen == Screen::local_session) h.state.session = kTicket;
        if (screen == Screen::ready) h.state.ready = ready_game(h.t0);
        ASSERT_EQ(screen_of(h.state), screen);
        FrameInput in = h.input();
        in.escape = true;
        EXPECT_TRUE(h.step(in).close) << static_cast<int>(screen);
    }
}

TEST(LauncherStep, EscapeTakenByTheHubDoesNotClose) {
    Harness h;
    h.state.ready = ready_game(h.t0);
    h.frame.news.notes_open = true;  // the open patch notes take Escape
    FrameInput in = h.input();
    in.escape = true;
    FrameEffects effects = h.step(in);
    EXPECT_FALSE(effects.close);
    EXPECT_TRUE(h.state.ready);
    EXPECT_FALSE(h.frame.news.notes_open);
}

TEST(LauncherStep, WorkerEventsAreAppliedInOrderAndEndTheRunAfterTheDrain) {
    struct EventCase {
        const char* name;
        std::vector<WorkerEvent> events;
        Screen screen;
        const char* message;
        const char* status;
    };
    ReadyGame game = ready_game(MonotonicClock::time_point{} + 5s);
    const std::vector<EventCase> cases = {
        {"progress", {Progress{"Verifying game files", 0.25f}}, Screen::working, "kept", "Verifying game files"},
        {"two progress", {Progress{"A", 0.1f}, Progress{"B", 0.5f}}, Screen::working, "kept", "B"},
        {"notice", {Notice{"Heads up."}}, Screen::working, "Heads up.", "Signing in"},
        {"failed", {Progress{"A", 0.1f}, Failed{"Release verification failed."}}, Screen::sign_in,
         "Release verification failed.", "A"},
        {"notice then failed", {Notice{"first"}, Failed{"second"}}, Screen::sign_in, "second", "Signing in"},
        {"signed in", {SignInAccepted{}, SignedIn{kTicket}}, Screen::local_session, "kept", "Signing in"},
        {"logged out", {LoggedOut{}}, Screen::sign_in, "", "Signing in"},
        {"ready", {Progress{"Downloading game", 1}, Ready{game}}, Screen::ready, "kept", "Downloading game"},
        {"ready then a late notice", {Ready{game}, Notice{"late"}}, Screen::ready, "late", "Signing in"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.state.message = "kept";
        h.state.focus = SignInFocus::create_account;
        h.give_worker();
        for (const auto& e : c.events) h.send(e);
        FrameEffects effects = h.step(h.input());
        EXPECT_FALSE(effects.close) << c.name;
        EXPECT_EQ(screen_of(h.state), c.screen) << c.name;
        EXPECT_EQ(h.state.message, c.message) << c.name;
        EXPECT_EQ(h.state.status_text, c.status) << c.name;
        EXPECT_EQ(h.state.focus, c.screen == Screen::working ? SignInFocus::create_account : SignInFocus::log_in)
            << c.name;
        if (c.screen != Screen::working) {
            EXPECT_FALSE(h.state.cancel) << c.name;
        }
    }
}

TEST(LauncherStep, ProgressCarriesItsFraction) {
    Harness h;
    h.give_worker();
    h.send(Progress{"Downloading game", 0.375f});
    h.step(h.input());
    EXPECT_EQ(h.state.status_progress, 0.375f);
}

TEST(LauncherStep, ReadyAndSignedInReplaceTheRecordsHeld) {
    Harness h;
    h.give_worker();
    h.state.session = GameTicket{"old", std::string(64, 'b')};
    h.send(SignedIn{kTicket});
    h.step(h.input());
    EXPECT_EQ(h.state.session, kTicket);

    Harness r;
    r.give_worker();
    r.state.ready = ready_game(r.t0);
    r.state.ready->version = "old";
    r.send(Ready{ready_game(r.t0)});
    r.step(r.input());
    EXPECT_EQ(r.state.ready->version, "0.1.19");
}

TEST(LauncherStep, SignInAcceptedDropsTheCancelQueueAndRaisesTheWindow) {
    Harness h;
    FrameInput enter = h.input();
    enter.enter = true;
    h.step(enter);
    h.give_worker();
    h.send(SignInAccepted{});
    FrameEffects effects = h.step(h.input());
    EXPECT_TRUE(effects.raise_window);
    EXPECT_FALSE(h.state.cancel);
    EXPECT_EQ(screen_of(h.state), Screen::working);

    FrameInput escape = h.input();
    escape.escape = true;
    EXPECT_TRUE(h.step(escape).close);  // the update can no longer be cancelled
}

TEST(LauncherStep, ExitClosesAtOnceAndLeavesLaterEventsUnread) {
    Harness h;
    h.state.message = "kept";
    h.give_worker();
    h.send(Exit{});
    h.send(Failed{"never read"});
    FrameEffects effects = h.step(h.input());
    EXPECT_TRUE(effects.close);
    EXPECT_EQ(h.state.message, "kept");
    ASSERT_TRUE(h.state.worker);
    auto left = h.state.worker->try_receive();
    ASSERT_TRUE(left);
    EXPECT_TRUE(std::holds_alternative<Failed>(*left));
}

TEST(LauncherStep, WorkingScreenIgnoresOtherKeysAndClicks) {
    Harness h;
    h.give_worker();
    FrameInput in = h.click_panel(200, 320);
    in.enter = in.space = in.tab = true;
    FrameEffects effects = h.step(in);
    EXPECT_FALSE(effects.start_job || effects.launch || effects.close);
    EXPECT_EQ(h.state.focus, SignInFocus::log_in);
    EXPECT_EQ(screen_of(h.state), Screen::working);
}

TEST(LauncherStep, AQueueClosedWithoutAFinalEventKeepsTheWorkingScreen) {
    Harness h;
    h.give_worker();
    h.send(Progress{"Checking for updates", 0});
    h.events.reset();
    h.step(h.input());
    h.step(h.input());
    EXPECT_EQ(screen_of(h.state), Screen::working);
    FrameInput escape = h.input();
    escape.escape = true;
    EXPECT_TRUE(h.step(escape).close);
}

TEST(LauncherStep, LocalSessionLogsOutByEnterOrButtonAndKeepsTheMessage) {
    for (bool by_click : {false, true}) {
        Harness h;
        h.state.session = kTicket;
        h.state.message = "kept";
        FrameInput in = by_click ? h.click_panel(344, 348) : h.input();
        in.enter = !by_click;
        FrameEffects effects = h.step(in);
        ASSERT_TRUE(effects.start_job) << by_click;
        auto& job = std::get<LogOut>(*effects.start_job);
        EXPECT_EQ(job.ticket, kTicket.ticket);
        EXPECT_FALSE(h.state.session);
        EXPECT_EQ(h.state.message, "kept");
        EXPECT_EQ(h.state.status_text, "Logging out");
    }
    Harness miss;
    miss.state.session = kTicket;
    EXPECT_FALSE(miss.step(miss.click_panel(200, 388)).start_job);  // "Create an account" is not there
    EXPECT_TRUE(miss.state.session);
}

TEST(LauncherStep, ReadyScreenLogOutClearsTheMessageAndDropsTheRecord) {
    Harness h;
    h.state.ready = ready_game(h.t0);
    h.state.message = "Update notice";
    FrameEffects effects = h.step(h.click_corner(845, 580));
    ASSERT_TRUE(effects.start_job);
    EXPECT_EQ(std::get<LogOut>(*effects.start_job).ticket, kTicket.ticket);
    EXPECT_FALSE(h.state.ready);
    EXPECT_EQ(h.state.message, "");
    EXPECT_EQ(h.state.status_text, "Logging out");

    Harness edge;
    edge.state.ready = ready_game(edge.t0);
    EXPECT_TRUE(edge.step(edge.click_corner(965, 546)).start_job);
    Harness outside;
    outside.state.ready = ready_game(outside.t0);
    EXPECT_FALSE(outside.step(outside.click_corner(965.1f, 546)).start_job);
    EXPECT_TRUE(outside.state.ready);
    Harness wrong_frame;  // the corner's numbers read in the panel frame are elsewhere
    wrong_frame.state.ready = ready_game(wrong_frame.t0);
    EXPECT_FALSE(wrong_frame.step(wrong_frame.click_panel(900, 560)).start_job);
}

TEST(LauncherStep, ReadySessionExpiresAfter830WholeSeconds) {
    struct ExpiryCase {
        std::chrono::nanoseconds elapsed;
        bool click_play = false;
        bool expired = false;
    };
    const ExpiryCase cases[] = {
        {.elapsed = 829s},
        {.elapsed = 829'999ms},
        {.elapsed = 830s, .expired = true},
        {.elapsed = 5000s, .expired = true},
        {.elapsed = 830s, .click_play = true, .expired = true},
        {.elapsed = 829'999ms, .click_play = true},
        {.elapsed = -5s},
    };
    for (const auto& c : cases) {
        Harness h;
        h.state.ready = ready_game(h.t0);
        h.state.message = "old";
        FrameInput in = c.click_play ? h.click_panel(200, 430) : h.input();
        FrameEffects effects = h.step(in, h.t0 + c.elapsed);
        std::string name = std::to_string(c.elapsed.count()) + (c.click_play ? " with click" : "");
        if (c.expired) {
            EXPECT_FALSE(h.state.ready) << name;
            EXPECT_EQ(h.state.message, "Session expired. Please log in.") << name;
            EXPECT_FALSE(effects.launch) << name;
        } else {
            EXPECT_EQ(h.state.message, "old") << name;
            EXPECT_EQ(bool(effects.launch), c.click_play) << name;
        }
    }
}

TEST(LauncherStep, HubInputWinsOverLogOutExpiryAndPlay) {
    Harness h;
    h.state.ready = ready_game(h.t0);
    h.frame.news.notes_open = true;  // the click falls outside the dialog: it closes it
    FrameInput in = h.click_panel(200, 430);
    in.enter = true;
    FrameEffects effects = h.step(in, h.t0 + 900s);
    EXPECT_FALSE(effects.launch || effects.start_job || effects.close);
    EXPECT_TRUE(h.state.ready);
    EXPECT_EQ(h.state.message, "");
    EXPECT_FALSE(h.frame.news.notes_open);
}

TEST(LauncherStep, PlayLaunchesByClickOrEnterAndTheResultDecides) {
    struct PlayCase {
        const char* name;
        bool enter = false;
        float x = 0, y = 0;
        bool launches = false;
    };
    constexpr PlayCase cases[] = {
        {.name = "enter", .enter = true, .launches = true},
        {.name = "click", .x = 200, .y = 430, .launches = true},
        {.name = "edge 56,412", .x = 56, .y = 412, .launches = true},
        {.name = "edge 344,460", .x = 344, .y = 460, .launches = true},
        {.name = "just above", .x = 200, .y = 411.9f},
        {.name = "just below", .x = 200, .y = 460.1f},
    };
    for (const auto& c : cases) {
        Harness h;
        h.state.ready = ready_game(h.t0);
        FrameInput in = c.enter ? h.input() : h.click_panel(c.x, c.y);
        in.enter = c.enter;
        FrameEffects effects = h.step(in);
        ASSERT_EQ(bool(effects.launch), c.launches) << c.name;
        if (!c.launches) continue;
        EXPECT_EQ(effects.launch->executable, "/install/abc.exe") << c.name;
        EXPECT_EQ(effects.launch->ticket, kTicket) << c.name;
        EXPECT_FALSE(effects.close) << c.name;
    }

    LauncherState launched = initial_launcher_state(LaunchMode::normal);
    EXPECT_TRUE(apply_launch_result(launched, {}).close);

    Harness failed;
    failed.state.ready = ready_game(failed.t0);
    FrameInput enter = failed.input();
    enter.enter = true;
    failed.step(enter);
    FrameEffects after = apply_launch_result(failed.state, std::unexpected(Message("Release verification failed.")));
    EXPECT_FALSE(after.close);
    EXPECT_EQ(failed.state.message, "Release verification failed.");
    EXPECT_EQ(screen_of(failed.state), Screen::sign_in);
}

TEST(LauncherStep, ViewItemsFollowTheStateAndThePreviewOverrides) {
    Harness h;
    screen::LauncherView plain = launcher_view(h.frame);
    EXPECT_FALSE(plain.status || plain.session_user || plain.account);

    h.give_worker();
    h.state.status_text = "Checking for updates";
    h.state.status_progress = 0.5f;
    h.state.session = kTicket;
    h.state.ready = ready_game(h.t0);
    h.state.message = "note";
    screen::LauncherView all = launcher_view(h.frame);
    ASSERT_TRUE(all.status && all.session_user && all.account);
    EXPECT_EQ(all.status->text, "Checking for updates");
    EXPECT_EQ(all.status->progress, 0.5f);
    EXPECT_EQ(*all.session_user, "quindle");
    EXPECT_EQ(all.account->version, "0.1.19");
    EXPECT_EQ(all.message, "note");

    auto view_of = [](const char* argument) { return launcher_view(staged_frame(launch_mode(argument))); };
    auto error = view_of("--preview-error");
    EXPECT_EQ(error.message, "Sign-in timed out. Try again.");
    EXPECT_FALSE(error.status || error.account);

    auto update = view_of("--preview-update");
    ASSERT_TRUE(update.status);
    EXPECT_EQ(update.status->text, "Downloading game");
    EXPECT_EQ(update.status->progress, 0.64f);

    for (const char* argument : {"--preview-ready", "--preview-news"}) {
        auto ready = view_of(argument);
        ASSERT_TRUE(ready.account) << argument;
        EXPECT_EQ(ready.account->user, "quindle");
        EXPECT_EQ(ready.account->version, "0.1.19");
        EXPECT_FALSE(ready.status);
    }
    auto other = view_of("--preview-other");
    EXPECT_FALSE(other.status || other.account);
    EXPECT_EQ(other.message, "");
}

TEST(LauncherStep, PreviewCaptureWaitsForTheWorldStatusAtMostFiveSeconds) {
    using Kind = CaptureDecision::Kind;
    struct CaptureCase {
        const char* argument;
        bool checking = false;
        double seconds = 0;
        Kind kind = Kind::run_on;
        const char* path = "";
    };
    constexpr CaptureCase cases[] = {
        {.argument = "--preview", .checking = true, .seconds = 1.0, .kind = Kind::wait},
        {.argument = "--preview", .checking = true, .seconds = 4.99, .kind = Kind::wait},
        {.argument = "--preview", .checking = true, .seconds = 5.0, .kind = Kind::save, .path = "target/launcher.png"},
        {.argument = "--preview", .seconds = 0.2, .kind = Kind::save, .path = "target/launcher.png"},
        {.argument = "--preview-news", .seconds = 0.2, .kind = Kind::save, .path = "target/news.png"},
        {.argument = "--preview-ready", .seconds = 0.2, .kind = Kind::save, .path = "target/ready.png"},
        {.argument = "--preview-error", .checking = true, .seconds = 7.0, .kind = Kind::save,
         .path = "target/login-error.png"},
        {.argument = "--preview-update", .seconds = 0.2, .kind = Kind::save, .path = "target/updating.png"},
        {.argument = "--preview-other", .seconds = 9.0, .kind = Kind::run_on},
        {.argument = "--preview-other", .checking = true, .seconds = 1.0, .kind = Kind::wait},
        {.argument = "", .checking = true, .seconds = 1.0, .kind = Kind::run_on},
        {.argument = "--resume", .checking = true, .seconds = 1.0, .kind = Kind::run_on},
    };
    for (const auto& c : cases) {
        auto decision = capture_decision(initial_launcher_state(launch_mode(c.argument)), c.checking, c.seconds);
        EXPECT_EQ(decision.kind, c.kind) << c.argument << " " << c.seconds;
        EXPECT_EQ(decision.path, std::filesystem::path(c.path)) << c.argument;
    }
}

TEST(LauncherStep, ResumeLineMustBeOneTicketObjectEndingInALineFeed) {
    const std::string hex(64, 'f');
    const std::string good = R"({"username":"quindle","ticket":")" + hex + "\"}";
    const GameTicket quindle{"quindle", hex};
    struct ResumeCase {
        std::optional<std::string> line;
        std::optional<GameTicket> ticket;
    };
    // Names and tickets of any form go through: the update refuses them with its message.
    const ResumeCase cases[] = {
        {good + "\n", quindle},
        {"  " + good + " \t\r\n", quindle},
        {good, std::nullopt},               // end of input before the line feed
        {std::nullopt, std::nullopt},       // terminal or unreadable
        {"\n", std::nullopt},
        {good + "x\n", std::nullopt},
        {R"({"username":"quindle"})" "\n", std::nullopt},
        {R"({"username":"quindle","ticket":7})" "\n", std::nullopt},
        {R"({"username":"quindle","ticket":"abc","ticket":"abd"})" "\n", std::nullopt},
        {R"({"username":"quindle","ticket":"short"})" "\n", GameTicket{"quindle", "short"}},
        {R"({"username":"quin dle","ticket":")" + hex + "\"}\n", GameTicket{"quin dle", hex}},
        {R"({"username":"","ticket":")" + hex + "\"}\n", GameTicket{"", hex}},
        {R"({"username":"a_name_of_21_letters_","ticket":"","extra":1})" "\n", GameTicket{"a_name_of_21_letters_", ""}},
        {good + std::string(updates::MAX_TICKET_LINE_BYTES - good.size() - 1, ' ') + "\n", quindle},  // exactly 1024 bytes
        {good + std::string(updates::MAX_TICKET_LINE_BYTES - good.size(), ' ') + "\n", std::nullopt},  // 1025 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(resume_ticket(c.line), c.ticket) << (c.line ? *c.line : "<none>");
}

TEST(FrameStep, StoryArrowsTurnTheNewsAndLeaveTheFrameItsInput) {
    Harness h;
    h.state.ready = ready_game(h.t0);
    const Rect next = control(ControlId::story_next).box;
    FrameInput in = h.click_panel(next.centre().x, next.centre().y);
    in.enter = true;
    FrameEffects effects = h.step(in);
    EXPECT_EQ(h.frame.news.index, 1u);
    EXPECT_FALSE(h.frame.news.notes_open);
    EXPECT_TRUE(effects.launch) << "the arrow did not consume the frame's Enter";

    Harness card;  // the rest of the card opens the notes and takes the frame's input
    card.state.ready = ready_game(card.t0);
    FrameInput on_card = card.click_panel(100, 300);
    on_card.enter = true;
    EXPECT_FALSE(card.step(on_card).launch);
    EXPECT_TRUE(card.frame.news.notes_open);
    EXPECT_TRUE(card.state.ready);
}

TEST(FrameStep, NewsAndOverlayInputOnlyWithAReadyRecord) {
    Harness h;  // the sign-in screen: N and the arrows' keys are nobody's
    FrameInput in = h.input();
    in.n = in.right = true;
    h.step(in);
    EXPECT_FALSE(h.frame.news.notes_open);
    EXPECT_EQ(h.frame.news.index, 0u);
}

TEST(FrameStep, TheFigureMovesOnlyWhileAnAccountShowsInADrawnFrame) {
    struct MotionCase {
        const char* name;
        LaunchMode mode = LaunchMode::normal;
        bool ready = false;
        bool visible = true;
        bool moves = false;
    };
    const MotionCase cases[] = {
        {.name = "signed out"},
        {.name = "ready", .ready = true, .moves = true},
        {.name = "ready, hidden", .ready = true, .visible = false},
        {.name = "ready preview", .mode = LaunchMode::ready_preview, .moves = true},
        {.name = "hidden ready preview saving its picture", .mode = LaunchMode::ready_preview, .visible = false,
         .moves = true},
        {.name = "error preview", .mode = LaunchMode::error_preview},
    };
    for (const auto& c : cases) {
        Harness h;
        h.frame = staged_frame(c.mode);
        h.frame.news.status = {hub::WorldStatus::Kind::offline};  // a preview saves at once
        if (c.ready) h.state.ready = ready_game(h.t0);
        FrameInput in = h.input();
        in.window_visible = c.visible;
        h.step(in);
        EXPECT_EQ(h.frame.preview.motion.initialised != 0, c.moves) << c.name;
    }
}

TEST(FrameStep, TheStepRecordsTheFrameForTheDrawing) {
    Harness h;
    FrameInput in = h.click_panel(10, 20);
    in.seconds = 12.5;
    h.step(in);
    const screen::LauncherView view = launcher_view(h.frame);
    EXPECT_EQ(view.seconds, 12.5f);
    EXPECT_EQ(view.layout.width, kWidth);
    const DesignPoint p = to_design(view.layout.panel, view.pointer.x, view.pointer.y);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 20);
}

// The settings file as the game writes it, read at start-up and again by the preview's timer.
class PreviewAppearanceFile : public qlm::testing::SettingsFolder {};

TEST_F(PreviewAppearanceFile, StartsFacingTheNewsWithTheSavedLook) {
    write_settings("Quellmoor", "appearance=5,1,3\n");
    FrameState frame = initial_frame_state(LaunchMode::news_preview, hub::start_hub(kLocalTest), kT0);
    const screen::PreviewState& preview = frame.preview;
    EXPECT_FLOAT_EQ(preview.facing, -0.24f);
    EXPECT_FALSE(preview.dragging);
    EXPECT_EQ(preview.motion.initialised, 0u);
    EXPECT_EQ(preview.appearance.skin, 5u);
    EXPECT_EQ(preview.appearance.hair_style, 1u);
    EXPECT_EQ(preview.appearance.hair_colour, 3u);
    EXPECT_EQ(preview.appearance_read_at, kT0);
    EXPECT_TRUE(frame.news.notes_open);
    EXPECT_FALSE(initial_frame_state(LaunchMode::ready_preview, hub::start_hub(kLocalTest), kT0).news.notes_open);
}

TEST_F(PreviewAppearanceFile, WithoutASettingsFileShowsTheDefaultLook) {
    FrameState frame = initial_frame_state(LaunchMode::normal, hub::start_hub(kLocalTest), kT0);
    EXPECT_EQ(frame.preview.appearance, appearance::DEFAULT_APPEARANCE);
}

TEST_F(PreviewAppearanceFile, ChangeShowsWithinTwoSeconds) {
    write_settings("Quellmoor", "volume=3\nappearance=1,1,1,1,1,1,1,1,1\n");
    Harness h;
    h.frame = initial_frame_state(LaunchMode::normal, hub::start_hub(kLocalTest), h.t0);
    h.state.ready = ready_game(h.t0);
    EXPECT_EQ(h.frame.preview.appearance.headwear, 1u);

    // What the routine does with the step's effect.
    auto step_at = [&](MonotonicClock::time_point now) {
        FrameEffects effects = h.step(h.input(), now);
        if (effects.reread_appearance) h.frame.preview.appearance = appearance::load_appearance();
        return effects.reread_appearance;
    };
    write_settings("Quellmoor", "volume=3\nappearance=3,2,5,3,4,4,0,2,6\n");
    EXPECT_FALSE(step_at(h.t0 + 1s));
    EXPECT_FALSE(step_at(h.t0 + 2s));
    EXPECT_EQ(h.frame.preview.appearance.headwear, 1u);
    EXPECT_TRUE(step_at(h.t0 + 2s + 1ms));
    EXPECT_EQ(h.frame.preview.appearance, (appearance::Appearance{3, 2, 5, 3, 4, 4, 0, 2, 6}));
    EXPECT_EQ(h.frame.preview.appearance_read_at, h.t0 + 2s + 1ms);
    // The timer restarts at the read.
    EXPECT_FALSE(step_at(h.t0 + 3s));

    std::filesystem::remove(root() / "Quellmoor" / "settings.txt");
    EXPECT_TRUE(step_at(h.t0 + 5s));
    EXPECT_EQ(h.frame.preview.appearance, appearance::DEFAULT_APPEARANCE);
}

TEST(LauncherStep, ASoftwareRendererSlowsToTheAmbientRateOnlyWhenLeftAlone) {
    struct Case {
        bool software;
        double seconds;
        double last_input;
        int cap;
    };
    const Case cases[] = {
        {.software = false, .seconds = 10, .last_input = 0, .cap = 0},
        {.software = true, .seconds = 10, .last_input = 0, .cap = AMBIENT_FRAME_RATE},
        {.software = true, .seconds = 10, .last_input = 9.7, .cap = 0},
        {.software = true, .seconds = 10, .last_input = 10, .cap = 0},
        {.software = true, .seconds = 10.5, .last_input = 10, .cap = AMBIENT_FRAME_RATE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame_rate_cap(c.software, c.seconds, c.last_input), c.cap) << c.seconds << " " << c.last_input;
}

TEST(LauncherStep, InputIsAMovedPointerAPressOrAHeldButton) {
    shell::FrameInput before;
    before.pointer_x = 500, before.pointer_y = 300;
    shell::FrameInput still = before;
    EXPECT_FALSE(input_active(still, before));

    shell::FrameInput moved = before;
    moved.pointer_y = 301;
    shell::FrameInput key = before;
    key.any_key = true;
    shell::FrameInput click = before;
    click.primary_pressed = true;
    // A drag held on one spot still turns the figure toward the facing angle.
    shell::FrameInput held = before;
    held.primary_held = true;
    for (const shell::FrameInput& now : {moved, key, click, held}) EXPECT_TRUE(input_active(now, before));
}

}  // namespace
}  // namespace qlm::main
