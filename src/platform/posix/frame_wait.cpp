// clock_nanosleep wakes within tens of microseconds of its deadline: nothing to hold.
#include "platform/frame_wait.h"

#include <thread>

namespace qlm::platform {

struct FrameWait::Native {};

FrameWait::FrameWait() : kind_(FrameWaitKind::precise_sleep) {}
FrameWait::FrameWait(FrameWait&& other) noexcept = default;
FrameWait& FrameWait::operator=(FrameWait&& other) noexcept = default;
FrameWait::~FrameWait() = default;

void FrameWait::sleep_until(std::chrono::steady_clock::time_point deadline) { std::this_thread::sleep_until(deadline); }

}  // namespace qlm::platform
