#include "main/launcher_step.h"

#include "common/controls.h"
#include "common/screen_layout.h"
#include "platform/file_names.h"
#include "screen/hub_input.h"
#include "screen/preview_panel.h"

#include <chrono>
#include <type_traits>
#include <variant>

namespace qlm::main {

namespace {

bool clicked_on(const FrameInput& input, const ScreenLayout& layout, ControlId id) {
    return input.primary_pressed && over(id, pointer_at(layout, id, input.pointer_x, input.pointer_y));
}

void set_status(LauncherState& state, std::string_view text) {
    state.status_text = std::string(text);
    state.status_progress = 0;
}

void start_sign_in(LauncherState& state, FrameEffects& effects, SignInFocus page) {
    state.message.clear();
    auto [cancel_sender, cancel_receiver] = make_channel<CancelRequest>();
    state.cancel = std::move(cancel_sender);
    set_status(state, STATUS_FINISH_IN_BROWSER);
    effects.start_job = SignIn{.cancel = std::move(cancel_receiver),
                               .page = page == SignInFocus::create_account ? AccountPage::create_account
                                                                          : AccountPage::log_in};
}

SignInFocus other(SignInFocus focus) {
    return focus == SignInFocus::log_in ? SignInFocus::create_account : SignInFocus::log_in;
}

void step_sign_in(LauncherState& state, const FrameInput& input, const ScreenLayout& layout, FrameEffects& effects) {
    if (input.tab) state.focus = other(state.focus);
    if (clicked_on(input, layout, ControlId::create_account))
        return start_sign_in(state, effects, SignInFocus::create_account);
    if (input.enter || input.space) return start_sign_in(state, effects, state.focus);
    if (clicked_on(input, layout, ControlId::log_in)) return start_sign_in(state, effects, SignInFocus::log_in);
}

void step_local_session(LauncherState& state, const FrameInput& input, const ScreenLayout& layout,
                        FrameEffects& effects) {
    if (!input.enter && !clicked_on(input, layout, ControlId::local_log_out)) return;
    std::string ticket = std::move(state.session->ticket);
    state.session.reset();
    set_status(state, STATUS_LOGGING_OUT);
    effects.start_job = LogOut{.ticket = std::move(ticket)};
}

bool session_expired(const ReadyGame& ready, MonotonicClock::time_point now) {
    auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(now - ready.checked_at).count();
    return whole_seconds >= SESSION_LIFETIME_SECONDS;
}

void step_ready(LauncherState& state, const FrameInput& input, const ScreenLayout& layout,
                MonotonicClock::time_point now, bool hub_took_input, FrameEffects& effects) {
    if (hub_took_input) return;
    if (clicked_on(input, layout, ControlId::log_out)) {
        state.message.clear();
        set_status(state, STATUS_LOGGING_OUT);
        effects.start_job = LogOut{.ticket = state.ready->ticket.ticket};
        state.ready.reset();
        return;
    }
    if (session_expired(*state.ready, now)) {
        state.message = std::string(SESSION_EXPIRED);
        state.ready.reset();
        return;
    }
    if (input.enter || clicked_on(input, layout, ControlId::play)) {
        // The record leaves the state now: either the game runs and we close, or the launch
        // failed and the sign-in screen shows why.
        effects.launch = std::move(*state.ready);
        state.ready.reset();
    }
}

// Applies one event; true when it ends the run.
bool apply_event(LauncherState& state, WorkerEvent& event, FrameEffects& effects) {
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

// Escape, then the screen's own step.
void step_launcher(LauncherState& state, const FrameInput& input, const ScreenLayout& layout,
                   MonotonicClock::time_point now, bool hub_took_input, FrameEffects& effects) {
    if (input.escape && !hub_took_input) {
        if (!state.cancel) {
            effects.close = true;
            return;
        }
        state.cancel->send(CancelRequest{});
        state.cancel.reset();
        set_status(state, STATUS_CANCELLING);
    }

    switch (screen_of(state)) {
    case Screen::working: drain_worker_events(state, effects); break;
    case Screen::sign_in: step_sign_in(state, input, layout, effects); break;
    case Screen::local_session: step_local_session(state, input, layout, effects); break;
    case Screen::ready: step_ready(state, input, layout, now, hub_took_input, effects); break;
    }
}

}  // namespace

bool drain_worker_events(LauncherState& state, FrameEffects& effects) {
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
        state.focus = SignInFocus::log_in;
    }
    return false;
}

FrameEffects step_frame(FrameState& frame, const FrameInput& input, MonotonicClock::time_point now, float dt) {
    FrameEffects effects;
    frame.layout = compute_screen_layout(input.window_width, input.window_height);
    frame.pointer = {input.pointer_x, input.pointer_y};
    frame.seconds = static_cast<float>(input.seconds);
    const ScreenLayout& layout = frame.layout;

    hub::poll_hub(frame.news);

    bool hub_took_input = false;
    if (frame.launcher.ready) {
        hub_took_input = screen::handle_hub_input(frame.news, frame.preview,
                                                  to_design(layout.panel, input.pointer_x, input.pointer_y),
                                                  to_design(layout.centre, input.pointer_x, input.pointer_y),
                                                  to_design(layout.figure, input.pointer_x, input.pointer_y), input);
    }

    step_launcher(frame.launcher, input, layout, now, hub_took_input, effects);
    if (effects.close) return effects;

    const bool checking = frame.news.status.kind == hub::WorldStatus::Kind::checking;
    effects.capture = capture_decision(frame.launcher, checking, input.seconds);

    // The preview lives only while an account shows, and only in frames that are drawn: a
    // hidden launcher neither reads the settings file nor moves the figure.
    const bool has_area = layout.width >= 1 && layout.height >= 1;
    if (shows_account(frame.launcher) && has_area && draws_frame(input.window_visible, effects.capture.kind)) {
        if (screen::appearance_due(frame.preview, now)) {
            effects.reread_appearance = true;
            frame.preview.appearance_read_at = now;
        }
        screen::advance_preview_motion(frame.preview, dt);
    }
    return effects;
}

FrameEffects apply_launch_result(LauncherState& state, const std::expected<void, Message>& result) {
    FrameEffects effects;
    if (result) {
        effects.close = true;
        return effects;
    }
    state.message = result.error();
    return effects;
}

bool shows_account(const LauncherState& state) {
    return state.ready || state.mode == LaunchMode::ready_preview || state.mode == LaunchMode::news_preview;
}

screen::LauncherView launcher_view(const FrameState& frame) {
    const LauncherState& state = frame.launcher;
    screen::LauncherView view;
    view.layout = frame.layout;
    view.pointer = frame.pointer;
    view.seconds = frame.seconds;
    view.focus = state.focus;
    if (state.session) view.session_user = state.session->username;
    view.message = state.message;
    if (state.worker) view.status = screen::StatusView{state.status_text, state.status_progress};
    if (state.ready) view.account = screen::AccountView{state.ready->ticket.username, state.ready->version};

    switch (state.mode) {
    case LaunchMode::error_preview: view.message = "Sign-in timed out. Try again."; break;
    case LaunchMode::update_preview: view.status = screen::StatusView{"Downloading game", 0.64f}; break;
    case LaunchMode::ready_preview:
    case LaunchMode::news_preview: view.account = screen::AccountView{"quindle", "0.1.19"}; break;
    default: break;
    }
    return view;
}

bool draws_frame(bool window_visible, CaptureDecision::Kind capture) {
    return window_visible || capture == CaptureDecision::Kind::save;
}

CaptureDecision capture_decision(const LauncherState& state, bool hub_checking, double seconds_since_start) {
    if (is_preview(state.mode) && hub_checking && seconds_since_start < PREVIEW_STATUS_WAIT_SECONDS)
        return {CaptureDecision::Kind::wait, {}};
    if (auto path = preview_capture_path(state.mode)) return {CaptureDecision::Kind::save, platform::path_from_utf8(*path)};
    return {CaptureDecision::Kind::run_on, {}};
}

bool input_active(const shell::FrameInput& now, const shell::FrameInput& before) {
    return now.any_key || now.primary_pressed || now.primary_held || now.pointer_x != before.pointer_x ||
           now.pointer_y != before.pointer_y;
}

int frame_rate_cap(bool software_renderer, double seconds, double last_input_seconds) {
    if (!software_renderer) return 0;
    if (seconds - last_input_seconds < FULL_RATE_AFTER_INPUT_SECONDS) return 0;
    return AMBIENT_FRAME_RATE;
}

std::optional<GameTicket> resume_ticket(const std::optional<std::string>& line) {
    // Only the line's form is ours to judge: a ticket of the wrong shape is the update's to
    // refuse, so that the player sees why instead of a silent sign-in screen.
    if (!line) return std::nullopt;
    return updates::parse_ticket_line(*line);
}

}  // namespace qlm::main
