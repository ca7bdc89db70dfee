#include "main/launcher_step.h"

#include "common/screen_layout.h"
#include "main/launch_mode.h"
#include "updates/ticket_line.h"

#include <chrono>
#include <type_traits>
#include <variant>

namespace qlm::main {

namespace {

// Hit boxes of the frame loop's own buttons (x, y, width, height), edges included.
struct Box {
    float x, y, width, height;
};
constexpr Box CREATE_ACCOUNT_BUTTON{56, 366, 288, 44};  // panel units
constexpr Box LOG_IN_BUTTON{56, 298, 288, 50};          // panel units; "Log out" on the local session screen
constexpr Box PLAY_BUTTON{56, 412, 288, 48};            // panel units
constexpr Box CORNER_LOG_OUT_BUTTON{845, 546, 120, 34};  // corner units

bool clicked_in(const StepInput& input, const Anchor& anchor, const Box& box) {
    if (!input.click) return false;
    return contains(box.x, box.y, box.width, box.height, to_design(anchor, input.pointer_x, input.pointer_y));
}

void set_status(LauncherState& state, std::string_view text) {
    state.status_text = std::string(text);
    state.status_progress = 0;
}

void start_sign_in(LauncherState& state, StepEffects& effects, bool register_account) {
    state.message.clear();
    auto [cancel_sender, cancel_receiver] = make_channel<CancelRequest>();
    state.cancel = std::move(cancel_sender);
    set_status(state, STATUS_FINISH_IN_BROWSER);
    effects.start_job = SignIn{.cancel = std::move(cancel_receiver),
                               .page = register_account ? AccountPage::create_account : AccountPage::log_in};
}

void step_sign_in(LauncherState& state, const StepInput& input, const ScreenLayout& layout, StepEffects& effects) {
    if (input.tab) state.focus = 1 - state.focus;
    if (clicked_in(input, layout.panel, CREATE_ACCOUNT_BUTTON)) return start_sign_in(state, effects, true);
    if (input.enter || input.space) return start_sign_in(state, effects, state.focus == 1);
    if (clicked_in(input, layout.panel, LOG_IN_BUTTON)) return start_sign_in(state, effects, false);
}

void step_local_session(LauncherState& state, const StepInput& input, const ScreenLayout& layout,
                        StepEffects& effects) {
    if (!input.enter && !clicked_in(input, layout.panel, LOG_IN_BUTTON)) return;
    std::string ticket = std::move(state.session->ticket);
    state.session.reset();
    set_status(state, STATUS_LOGGING_OUT);
    effects.start_job = LogOut{.ticket = std::move(ticket)};
}

bool session_expired(const ReadyGame& ready, MonotonicClock::time_point now) {
    auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(now - ready.checked_at).count();
    return whole_seconds >= SESSION_LIFETIME_SECONDS;
}

void step_ready(LauncherState& state, const StepInput& input, const ScreenLayout& layout, StepEffects& effects) {
    if (input.hub_took_input) return;
    if (clicked_in(input, layout.corner, CORNER_LOG_OUT_BUTTON)) {
        state.message.clear();
        set_status(state, STATUS_LOGGING_OUT);
        effects.start_job = LogOut{.ticket = state.ready->ticket.ticket};
        state.ready.reset();
        return;
    }
    if (session_expired(*state.ready, input.now)) {
        state.message = std::string(SESSION_EXPIRED);
        state.ready.reset();
        return;
    }
    if (input.enter || clicked_in(input, layout.panel, PLAY_BUTTON)) {
        // The record leaves the state now: either the game runs and we close, or the launch
        // failed and the sign-in screen shows why.
        effects.launch = std::move(*state.ready);
        state.ready.reset();
    }
}

// Applies one event; true when it ends the run.
bool apply_event(LauncherState& state, WorkerEvent& event, StepEffects& effects) {
    return std::visit(
        [&](auto& e) -> bool {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Progress>) {
                state.status_text = std::move(e.text);
                state.status_progress = e.progress;
                return false;
            } else if constexpr (std::is_same_v<E, Failed>) {
                state.message = std::move(e.message);
                return true;
            } else if constexpr (std::is_same_v<E, SignInAccepted>) {
                state.cancel.reset();
                effects.raise_window = true;
                return false;
            } else if constexpr (std::is_same_v<E, SignedIn>) {
                state.session = std::move(e.ticket);
                return true;
            } else if constexpr (std::is_same_v<E, Notice>) {
                state.message = std::move(e.message);
                return false;
            } else if constexpr (std::is_same_v<E, LoggedOut>) {
                state.message.clear();
                return true;
            } else if constexpr (std::is_same_v<E, Exit>) {
                effects.close = true;
                return true;
            } else {
                static_assert(std::is_same_v<E, Ready>);
                state.ready = std::move(e.game);
                return true;
            }
        },
        event);
}

}  // namespace

bool drain_worker_events(LauncherState& state, StepEffects& effects) {
    bool run_ended = false;
    while (state.worker) {
        auto event = state.worker->try_receive();
        if (!event) break;
        run_ended = apply_event(state, *event, effects) || run_ended;
        if (effects.close) return true;
    }
    if (run_ended) {
        state.worker.reset();
        state.cancel.reset();
        state.focus = 0;
    }
    return false;
}

StepEffects step_launcher(LauncherState& state, const StepInput& input) {
    StepEffects effects;
    ScreenLayout layout = compute_screen_layout(input.window_width, input.window_height);

    if (input.escape && !input.hub_took_input) {
        if (!state.cancel) {
            effects.close = true;
            return effects;
        }
        state.cancel->send(CancelRequest{});
        state.cancel.reset();
        set_status(state, STATUS_CANCELLING);
    }

    switch (screen_of(state)) {
    case Screen::working: drain_worker_events(state, effects); break;
    case Screen::sign_in: step_sign_in(state, input, layout, effects); break;
    case Screen::local_session: step_local_session(state, input, layout, effects); break;
    case Screen::ready: step_ready(state, input, layout, effects); break;
    }
    return effects;
}

StepEffects apply_launch_result(LauncherState& state, const std::expected<void, Message>& result) {
    StepEffects effects;
    if (result) {
        effects.close = true;
        return effects;
    }
    state.message = result.error();
    return effects;
}

ViewItems view_items(const LauncherState& state) {
    ViewItems items;
    if (state.session) items.session_user = state.session->username;
    items.message = state.message;
    if (state.worker) items.status = StatusItem{state.status_text, state.status_progress};
    if (state.ready) items.account = AccountItem{state.ready->ticket.username, state.ready->version};

    if (state.argument == "--preview-error") items.message = "Sign-in timed out. Try again.";
    if (state.argument == "--preview-update") items.status = StatusItem{"Downloading game", 0.64f};
    if (state.argument == "--preview-ready" || state.argument == "--preview-news")
        items.account = AccountItem{"quindle", "0.1.19"};
    return items;
}

CaptureDecision capture_decision(const LauncherState& state, bool hub_checking, double seconds_since_start) {
    if (state.preview && hub_checking && seconds_since_start < PREVIEW_STATUS_WAIT_SECONDS)
        return {CaptureDecision::Kind::wait, {}};
    if (auto path = preview_capture_path(state.argument))
        return {CaptureDecision::Kind::save, std::filesystem::path(*path)};
    return {CaptureDecision::Kind::run_on, {}};
}

std::optional<GameTicket> resume_ticket(const std::optional<std::string>& line) {
    // Only the line's form is ours to judge: a ticket of the wrong shape is the update's to
    // refuse, so that the player sees why instead of a silent sign-in screen.
    if (!line) return std::nullopt;
    return updates::parse_ticket_line(*line);
}

}  // namespace qlm::main
