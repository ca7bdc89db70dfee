// Sleeping to the start of the next frame. Windows' plain sleep rounds up to the system
// tick (15.6 ms unless some program asked for less), which turns a 60 Hz pace into frames
// 16 or 31 ms apart; so a visible window sleeps through one of these instead.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace qlm::platform {

// How a frame wait sleeps.
enum class FrameWaitKind {
    precise_sleep,          // the system's own sleep is precise (Linux)
    high_resolution_timer,  // a high-resolution waitable timer (Windows 10 1803 and later)
    one_ms_period,          // a plain sleep with the system timer at 1 ms while the wait is held
    system_tick,            // a plain sleep at whatever tick the system runs
};

// The Windows choice, best first: the high-resolution timer when `make_timer` gives one;
// only then, since it speeds up the timer of the whole system, the 1 ms period when
// `take_one_ms_period` is granted it; else the plain tick. Each is asked at most once.
FrameWaitKind choose_frame_wait(const std::function<bool()>& make_timer,
                                const std::function<bool()>& take_one_ms_period);

// The best wait this system gives, held from construction until destruction (the timer or
// the 1 ms period is given back then).
class FrameWait {
public:
    FrameWait();
    FrameWait(FrameWait&& other) noexcept;
    FrameWait& operator=(FrameWait&& other) noexcept;
    ~FrameWait();

    FrameWaitKind kind() const { return kind_; }

    // Returns once `deadline` has passed, as soon after it as the kind allows; at once when
    // it has passed already.
    void sleep_until(std::chrono::steady_clock::time_point deadline);

private:
    struct Native;  // the timer or the period the backend holds
    std::unique_ptr<Native> native_;
    FrameWaitKind kind_ = FrameWaitKind::system_tick;
};

}  // namespace qlm::platform
