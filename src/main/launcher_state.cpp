#include "main/launcher_state.h"

#include "main/launch_mode.h"

namespace qlm::main {

Screen screen_of(const LauncherState& state) {
    if (state.worker) return Screen::working;
    if (state.session) return Screen::local_session;
    if (state.ready) return Screen::ready;
    return Screen::sign_in;
}

LauncherState initial_launcher_state(std::string argument, bool local_sign_in_test) {
    LauncherState state;
    state.preview = is_preview_argument(argument);
    state.argument = std::move(argument);
    state.local_sign_in_test = local_sign_in_test;
    return state;
}

}  // namespace qlm::main
