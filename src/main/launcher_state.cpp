#include "main/launcher_state.h"

#include "appearance/load_appearance.h"

namespace qlm::main {

Screen screen_of(const LauncherState& state) {
    if (state.worker) return Screen::working;
    if (state.session) return Screen::local_session;
    if (state.ready) return Screen::ready;
    return Screen::sign_in;
}

LauncherState initial_launcher_state(LaunchMode mode) {
    LauncherState state;
    state.mode = mode;
    return state;
}

FrameState initial_frame_state(LaunchMode mode, hub::HubState news, MonotonicClock::time_point now) {
    FrameState frame;
    frame.launcher = initial_launcher_state(mode);
    frame.news = std::move(news);
    if (mode == LaunchMode::news_preview) frame.news.notes_open = true;
    frame.preview = screen::initial_preview_state(appearance::load_appearance(), now);
    return frame;
}

}  // namespace qlm::main
