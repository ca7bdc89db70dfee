#include "platform/frame_wait.h"

namespace qlm::platform {

FrameWaitKind choose_frame_wait(const std::function<bool()>& make_timer,
                                const std::function<bool()>& take_one_ms_period) {
    if (make_timer()) return FrameWaitKind::high_resolution_timer;
    if (take_one_ms_period()) return FrameWaitKind::one_ms_period;
    return FrameWaitKind::system_tick;
}

}  // namespace qlm::platform
