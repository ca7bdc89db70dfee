#include "common/screen_layout.h"
#include "main/launcher_step.h"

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

struct Harness {
    LauncherState state = initial_launcher_state("", false);
    std::optional<EventSender> events;  // our side of the worker queue, when one is faked
    MonotonicClock::time_point t0 = MonotonicClock::time_point{} + 1000s;

    StepInput input() const {
        StepInput in;
        in.window_width = kWidth;
        in.window_height = kHeight;
        in.now = t0;
        return in;
    }

    // Input with a click at design point (x, y) of the panel or corner frame.
    StepInput click_panel(float x, float y) const { return click_at(compute_screen_layout(kWidth, kHeight).panel, x, y); }
    StepInput click_corner(float x, float y) const { return click_at(compute_screen_layout(kWidth, kHeight).corner, x, y); }
    StepInput click_at(const Anchor& a, float x, float y) const {
        StepInput in = input();
        in.click = true;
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
const SignIn* sign_in_job(const StepEffects& effects) {
    if (!effects.start_job) return nullptr;
    return std::get_if<SignIn>(&*effects.start_job);
}

TEST(LauncherStep, StartsWithTheInitialValues) {
    auto state = initial_launcher_state("--preview-news", true);
    EXPECT_EQ(state.argument, "--preview-news");
    EXPECT_TRUE(state.preview);
    EXPECT_TRUE(state.local_sign_in_test);
    EXPECT_FALSE(state.session || state.ready || state.worker || state.cancel);
    EXPECT_EQ(state.focus, 0);
    EXPECT_EQ(state.message, "");
    EXPECT_EQ(state.status_text, "Signing in");
    EXPECT_EQ(state.status_progress, 0);
    EXPECT_EQ(screen_of(state), Screen::sign_in);
    EXPECT_FALSE(initial_launcher_state("--previe", false).preview);
}

struct SignInCase {
    const char* name;
    int focus;
    bool tab, enter, space;
    bool click;
    float x, y;  // panel units
    int register_account;  // -1: no sign-in starts
};

constexpr SignInCase kSignIn[] = {
    {"click create", 0, false, false, false, true, 200, 388, 1},
    {"click create, top-left edge", 0, false, false, false, true, 56, 366, 1},
    {"click create, bottom-right edge", 0, false, false, false, true, 344, 410, 1},
    {"click log in", 1, false, false, false, true, 200, 320, 0},
    {"click log in, top-left edge", 0, false, false, false, true, 56, 298, 0},
    {"click log in, bottom-right edge", 0, false, false, false, true, 344, 348, 0},
    {"click left of log in", 0, false, false, false, true, 55.9f, 320, -1},
    {"click right of create", 0, false, false, false, true, 344.1f, 388, -1},
    {"click between the buttons", 0, false, false, false, true, 200, 357, -1},
    {"click below create", 0, false, false, false, true, 200, 410.1f, -1},
    {"pointer on log in without a click", 0, false, false, false, false, 200, 320, -1},
    {"enter, focus 0", 0, false, true, false, false, 0, 0, 0},
    {"enter, focus 1", 1, false, true, false, false, 0, 0, 1},
    {"space, focus 0", 0, false, false, true, false, 0, 0, 0},
    {"space, focus 1", 1, false, false, true, false, 0, 0, 1},
    {"tab then enter", 0, true, true, false, false, 0, 0, 1},
    {"tab then space from focus 1", 1, true, false, true, false, 0, 0, 0},
    {"enter while clicking log in with focus 1", 1, false, true, false, true, 200, 320, 1},
    {"click create wins over enter with focus 0", 0, false, true, false, true, 200, 388, 1},
    {"tab alone", 0, true, false, false, false, 0, 0, -1},
};

TEST(LauncherStep, SignInScreenChoosesTheFirstMatchingAction) {
    for (const auto& c : kSignIn) {
        Harness h;
        h.state.focus = c.focus;
        h.state.message = "old message";
        StepInput in = c.click ? h.click_panel(c.x, c.y) : h.input();
        if (!c.click) {  // the pointer rests on "Log in" so that only the click flag matters
            in = h.click_panel(c.x, c.y);
            in.click = false;
        }
        in.tab = c.tab;
        in.enter = c.enter;
        in.space = c.space;
        StepEffects effects = step_launcher(h.state, in);
        const SignIn* job = sign_in_job(effects);
        if (c.register_account < 0) {
            EXPECT_FALSE(effects.start_job) << c.name;
            EXPECT_EQ(h.state.message, "old message") << c.name;
            EXPECT_FALSE(h.state.cancel) << c.name;
            continue;
        }
        ASSERT_TRUE(job) << c.name;
        EXPECT_EQ(job->page == AccountPage::create_account, c.register_account == 1) << c.name;
        EXPECT_EQ(h.state.message, "") << c.name;
        EXPECT_EQ(h.state.status_text, "Finish in browser (Esc to cancel)") << c.name;
        EXPECT_TRUE(h.state.cancel) << c.name;
        EXPECT_FALSE(effects.close) << c.name;
    }
}

TEST(LauncherStep, TabTogglesFocusBothWays) {
    Harness h;
    StepInput in = h.input();
    in.tab = true;
    step_launcher(h.state, in);
    EXPECT_EQ(h.state.focus, 1);
    step_launcher(h.state, in);
    EXPECT_EQ(h.state.focus, 0);
}

TEST(LauncherStep, SignInJobCarriesTheCancelQueueAndThePage) {
    Harness h;
    h.state.local_sign_in_test = true;
    StepInput in = h.input();
    in.enter = true;
    StepEffects effects = step_launcher(h.state, in);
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
        StepInput in = h.input();
        in.escape = true;
        Harness fresh;
        return step_launcher(fresh.state, in).close;  // plain sign-in screen: close
    }());

    StepInput enter = h.input();
    enter.enter = true;
    StepEffects started = step_launcher(h.state, enter);
    auto job = std::get<SignIn>(std::move(*started.start_job));
    h.give_worker();

    StepInput escape = h.input();
    escape.escape = true;
    StepEffects first = step_launcher(h.state, escape);
    EXPECT_FALSE(first.close);
    EXPECT_FALSE(h.state.cancel);
    EXPECT_EQ(h.state.status_text, "Cancelling sign-in");
    EXPECT_EQ(h.state.status_progress, 0);
    EXPECT_TRUE(job.cancel.try_receive());
    EXPECT_FALSE(job.cancel.try_receive());
    EXPECT_EQ(screen_of(h.state), Screen::working);

    EXPECT_TRUE(step_launcher(h.state, escape).close);
}

TEST(LauncherStep, CancelledSignInEndsLikeAnyFailedRun) {
    Harness h;
    StepInput enter = h.input();
    enter.enter = true;
    step_launcher(h.state, enter);
    h.give_worker();
    h.state.focus = 1;
    StepInput escape = h.input();
    escape.escape = true;
    step_launcher(h.state, escape);
    h.send(Failed{"Sign-in cancelled."});
    step_launcher(h.state, h.input());
    EXPECT_EQ(screen_of(h.state), Screen::sign_in);
    EXPECT_EQ(h.state.message, "Sign-in cancelled.");
    EXPECT_EQ(h.state.focus, 0);
}

TEST(LauncherStep, EscapeClosesEveryScreenWithoutACancelQueue) {
    for (Screen screen : {Screen::working, Screen::local_session, Screen::ready}) {
        Harness h;
        if (screen == Screen::working) h.give_worker();
        if (screen == Screen::local_session) h.state.session = kTicket;
        if (screen == Screen::ready) h.state.ready = ready_game(h.t0);
        ASSERT_EQ(screen_of(h.state), screen);
        StepInput in = h.input();
        in.escape = true;
        EXPECT_TRUE(step_launcher(h.state, in).close) << static_cast<int>(screen);
    }
}

TEST(LauncherStep, EscapeTakenByTheHubDoesNotClose) {
    Harness h;
    h.state.ready = ready_game(h.t0);
    StepInput in = h.input();
    in.escape = true;
    in.hub_took_input = true;
    StepEffects effects = step_launcher(h.state, in);
    EXPECT_FALSE(effects.close);
    EXPECT_TRUE(h.state.ready);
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
        h.state.focus = 1;
        h.give_worker();
        for (const auto& e : c.events) h.send(e);
        StepEffects effects = step_launcher(h.state, h.input());
        EXPECT_FALSE(effects.close) << c.name;
        EXPECT_EQ(screen_of(h.state), c.screen) << c.name;
        EXPECT_EQ(h.state.message, c.message) << c.name;
        EXPECT_EQ(h.state.status_text, c.status) << c.name;
        EXPECT_EQ(h.state.focus, c.screen == Screen::working ? 1 : 0) << c.name;
        if (c.screen != Screen::working) {
            EXPECT_FALSE(h.state.cancel) << c.name;
        }
    }
}

TEST(LauncherStep, ProgressCarriesItsFraction) {
    Harness h;
    h.give_worker();
    h.send(Progress{"Downloading game", 0.375f});
    step_launcher(h.state, h.input());
    EXPECT_EQ(h.state.status_progress, 0.375f);
}

TEST(LauncherStep, ReadyAndSignedInReplaceTheRecordsHeld) {
    Harness h;
    h.give_worker();
    h.state.session = GameTicket{"old", std::string(64, 'b')};
    h.send(SignedIn{kTicket});
    step_launcher(h.state, h.input());
    EXPECT_EQ(h.state.session, kTicket);

    Harness r;
    r.give_worker();
    r.state.ready = ready_game(r.t0);
    r.state.ready->version = "old";
    r.send(Ready{ready_game(r.t0)});
    step_launcher(r.state, r.input());
    EXPECT_EQ(r.state.ready->version, "0.1.19");
}

TEST(LauncherStep, SignInAcceptedDropsTheCancelQueueAndRaisesTheWindow) {
    Harness h;
    StepInput enter = h.input();
    enter.enter = true;
    step_launcher(h.state, enter);
    h.give_worker();
    h.send(SignInAccepted{});
    StepEffects effects = step_launcher(h.state, h.input());
    EXPECT_TRUE(effects.raise_window);
    EXPECT_FALSE(h.state.cancel);
    EXPECT_EQ(screen_of(h.state), Screen::working);

    StepInput escape = h.input();
    escape.escape = true;
    EXPECT_TRUE(step_launcher(h.state, escape).close);  // the update can no longer be cancelled
}

TEST(LauncherStep, ExitClosesAtOnceAndLeavesLaterEventsUnread) {
    Harness h;
    h.state.message = "kept";
    h.give_worker();
    h.send(Exit{});
    h.send(Failed{"never read"});
    StepEffects effects = step_launcher(h.state, h.input());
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
    StepInput in = h.click_panel(200, 320);
    in.enter = in.space = in.tab = true;
    StepEffects effects = step_launcher(h.state, in);
    EXPECT_FALSE(effects.start_job || effects.launch || effects.close);
    EXPECT_EQ(h.state.focus, 0);
    EXPECT_EQ(screen_of(h.state), Screen::working);
}

TEST(LauncherStep, AQueueClosedWithoutAFinalEventKeepsTheWorkingScreen) {
    Harness h;
    h.give_worker();
    h.send(Progress{"Checking for updates", 0});
    h.events.reset();
    step_launcher(h.state, h.input());
    step_launcher(h.state, h.input());
    EXPECT_EQ(screen_of(h.state), Screen::working);
    StepInput escape = h.input();
    escape.escape = true;
    EXPECT_TRUE(step_launcher(h.state, escape).close);
}

TEST(LauncherStep, LocalSessionLogsOutByEnterOrButtonAndKeepsTheMessage) {
    for (bool by_click : {false, true}) {
        Harness h;
        h.state.session = kTicket;
        h.state.message = "kept";
        h.state.local_sign_in_test = true;
        StepInput in = by_click ? h.click_panel(344, 348) : h.input();
        in.enter = !by_click;
        StepEffects effects = step_launcher(h.state, in);
        ASSERT_TRUE(effects.start_job) << by_click;
        auto& job = std::get<LogOut>(*effects.start_job);
        EXPECT_EQ(job.ticket, kTicket.ticket);
        EXPECT_FALSE(h.state.session);
        EXPECT_EQ(h.state.message, "kept");
        EXPECT_EQ(h.state.status_text, "Logging out");
    }
    Harness miss;
    miss.state.session = kTicket;
    EXPECT_FALSE(step_launcher(miss.state, miss.click_panel(200, 388)).start_job);  // "Create an account" is not there
    EXPECT_TRUE(miss.state.session);
}

TEST(LauncherStep, ReadyScreenLogOutClearsTheMessageAndDropsTheRecord) {
    Harness h;
    h.state.ready = ready_game(h.t0);
    h.state.message = "Update notice";
    StepEffects effects = step_launcher(h.state, h.click_corner(845, 580));
    ASSERT_TRUE(effects.start_job);
    EXPECT_EQ(std::get<LogOut>(*effects.start_job).ticket, kTicket.ticket);
    EXPECT_FALSE(h.state.ready);
    EXPECT_EQ(h.state.message, "");
    EXPECT_EQ(h.state.status_text, "Logging out");

    Harness edge;
    edge.state.ready = ready_game(edge.t0);
    EXPECT_TRUE(step_launcher(edge.state, edge.click_corner(965, 546)).start_job);
    Harness outside;
    outside.state.ready = ready_game(outside.t0);
    EXPECT_FALSE(step_launcher(outside.state, outside.click_corner(965.1f, 546)).start_job);
    EXPECT_TRUE(outside.state.ready);
    Harness wrong_frame;  // the corner's numbers read in the panel frame are elsewhere
    wrong_frame.state.ready = ready_game(wrong_frame.t0);
    EXPECT_FALSE(step_launcher(wrong_frame.state, wrong_frame.click_panel(900, 560)).start_job);
}

TEST(LauncherStep, ReadySessionExpiresAfter830WholeSeconds) {
    struct ExpiryCase {
        std::chrono::nanoseconds elapsed;
        bool click_play;
        bool expired;
    };
    const ExpiryCase cases[] = {
        {829s, false, false}, {829'999ms, false, false}, {830s, false, true},
        {5000s, false, true}, {830s, true, true},        {829'999ms, true, false},
        {-5s, false, false},
    };
    for (const auto& c : cases) {
        Harness h;
        h.state.ready = ready_game(h.t0);
        h.state.message = "old";
        StepInput in = c.click_play ? h.click_panel(200, 430) : h.input();
        in.now = h.t0 + c.elapsed;
        StepEffects effects = step_launcher(h.state, in);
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
    StepInput in = h.click_panel(200, 430);
    in.enter = true;
    in.now = h.t0 + 900s;
    in.hub_took_input = true;
    StepEffects effects = step_launcher(h.state, in);
    EXPECT_FALSE(effects.launch || effects.start_job || effects.close);
    EXPECT_TRUE(h.state.ready);
    EXPECT_EQ(h.state.message, "");
}

TEST(LauncherStep, PlayLaunchesByClickOrEnterAndTheResultDecides) {
    struct PlayCase {
        const char* name;
        bool enter;
        float x, y;
        bool launches;
    };
    constexpr PlayCase cases[] = {
        {"enter", true, 0, 0, true},          {"click", false, 200, 430, true},
        {"edge 56,412", false, 56, 412, true}, {"edge 344,460", false, 344, 460, true},
        {"just above", false, 200, 411.9f, false}, {"just below", false, 200, 460.1f, false},
    };
    for (const auto& c : cases) {
        Harness h;
        h.state.ready = ready_game(h.t0);
        StepInput in = c.enter ? h.input() : h.click_panel(c.x, c.y);
        in.enter = c.enter;
        StepEffects effects = step_launcher(h.state, in);
        ASSERT_EQ(bool(effects.launch), c.launches) << c.name;
        if (!c.launches) continue;
        EXPECT_EQ(effects.launch->executable, "/install/abc.exe") << c.name;
        EXPECT_EQ(effects.launch->ticket, kTicket) << c.name;
        EXPECT_FALSE(effects.close) << c.name;
    }

    LauncherState launched = initial_launcher_state("", false);
    EXPECT_TRUE(apply_launch_result(launched, {}).close);

    Harness failed;
    failed.state.ready = ready_game(failed.t0);
    StepInput enter = failed.input();
    enter.enter = true;
    step_launcher(failed.state, enter);
    StepEffects after = apply_launch_result(failed.state, std::unexpected(Message("Release verification failed.")));
    EXPECT_FALSE(after.close);
    EXPECT_EQ(failed.state.message, "Release verification failed.");
    EXPECT_EQ(screen_of(failed.state), Screen::sign_in);
}

TEST(LauncherStep, ViewItemsFollowTheStateAndThePreviewOverrides) {
    Harness h;
    ViewItems plain = view_items(h.state);
    EXPECT_FALSE(plain.status || plain.session_user || plain.account);

    h.give_worker();
    h.state.status_text = "Checking for updates";
    h.state.status_progress = 0.5f;
    h.state.session = kTicket;
    h.state.ready = ready_game(h.t0);
    h.state.message = "note";
    ViewItems all = view_items(h.state);
    ASSERT_TRUE(all.status && all.session_user && all.account);
    EXPECT_EQ(all.status->text, "Checking for updates");
    EXPECT_EQ(all.status->progress, 0.5f);
    EXPECT_EQ(*all.session_user, "quindle");
    EXPECT_EQ(all.account->version, "0.1.19");
    EXPECT_EQ(all.message, "note");

    auto error = view_items(initial_launcher_state("--preview-error", false));
    EXPECT_EQ(error.message, "Sign-in timed out. Try again.");
    EXPECT_FALSE(error.status || error.account);

    auto update = view_items(initial_launcher_state("--preview-update", false));
    ASSERT_TRUE(update.status);
    EXPECT_EQ(update.status->text, "Downloading game");
    EXPECT_EQ(update.status->progress, 0.64f);

    for (const char* argument : {"--preview-ready", "--preview-news"}) {
        auto ready = view_items(initial_launcher_state(argument, false));
        ASSERT_TRUE(ready.account) << argument;
        EXPECT_EQ(ready.account->username, "quindle");
        EXPECT_EQ(ready.account->version, "0.1.19");
        EXPECT_FALSE(ready.status);
    }
    auto other = view_items(initial_launcher_state("--preview-other", false));
    EXPECT_FALSE(other.status || other.account);
    EXPECT_EQ(other.message, "");
}

TEST(LauncherStep, PreviewCaptureWaitsForTheWorldStatusAtMostFiveSeconds) {
    using Kind = CaptureDecision::Kind;
    struct CaptureCase {
        const char* argument;
        bool checking;
        double seconds;
        Kind kind;
        const char* path;
    };
    constexpr CaptureCase cases[] = {
        {"--preview", true, 1.0, Kind::wait, ""},
        {"--preview", true, 4.99, Kind::wait, ""},
        {"--preview", true, 5.0, Kind::save, "target/launcher.png"},
        {"--preview", false, 0.2, Kind::save, "target/launcher.png"},
        {"--preview-news", false, 0.2, Kind::save, "target/news.png"},
        {"--preview-ready", false, 0.2, Kind::save, "target/ready.png"},
        {"--preview-error", true, 7.0, Kind::save, "target/login-error.png"},
        {"--preview-update", false, 0.2, Kind::save, "target/updating.png"},
        {"--preview-other", false, 9.0, Kind::run_on, ""},
        {"--preview-other", true, 1.0, Kind::wait, ""},
        {"", true, 1.0, Kind::run_on, ""},
        {"--resume", true, 1.0, Kind::run_on, ""},
    };
    for (const auto& c : cases) {
        auto decision = capture_decision(initial_launcher_state(c.argument, false), c.checking, c.seconds);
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
        {good + std::string(RESUME_LINE_LIMIT - good.size() - 1, ' ') + "\n", quindle},  // exactly 1024 bytes
        {good + std::string(RESUME_LINE_LIMIT - good.size(), ' ') + "\n", std::nullopt},  // 1025 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(resume_ticket(c.line), c.ticket) << (c.line ? *c.line : "<none>");
}

}  // namespace
}  // namespace qlm::main
