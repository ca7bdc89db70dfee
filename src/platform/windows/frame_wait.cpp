// A high-resolution waitable timer where Windows has one (10 1803 and later: older ones
// refuse the flag); else the system timer at 1 ms for as long as the wait is held, through
// winmm, which is loaded from the system folder only then, so the launcher imports nothing
// more for a fallback most players never need.
#include "platform/frame_wait.h"

#include "unique_handle.h"

#include <windows.h>

#include <thread>

namespace qlm::platform {

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which mingw-w64 10's headers do not name yet.
constexpr DWORD HIGH_RESOLUTION_TIMER = 0x00000002;
using TimePeriodCall = UINT(WINAPI*)(UINT);
constexpr UINT ONE_MS = 1;
constexpr UINT TIMERR_NOERROR_VALUE = 0;

}  // namespace

struct FrameWait::Native {
    windows::UniqueHandle timer;
    HMODULE winmm = nullptr;
    TimePeriodCall end_period = nullptr;  // set while the 1 ms period is ours

    Native() = default;
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() {
        if (end_period) end_period(ONE_MS);
        if (winmm) FreeLibrary(winmm);
    }

    bool make_timer() {
        timer = windows::UniqueHandle(CreateWaitableTimerExW(nullptr, nullptr, HIGH_RESOLUTION_TIMER,
                                                             TIMER_MODIFY_STATE | SYNCHRONIZE));
        return timer.valid();
    }

    bool take_one_ms_period() {
        winmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!winmm) return false;
        auto begin = reinterpret_cast<TimePeriodCall>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
        auto end = reinterpret_cast<TimePeriodCall>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod")));
        if (!begin || !end || begin(ONE_MS) != TIMERR_NOERROR_VALUE) return false;
        end_period = end;
        return true;
    }
};

FrameWait::FrameWait() : native_(std::make_unique<Native>()) {
    kind_ = choose_frame_wait([this] { return native_->make_timer(); }, [this] { return native_->take_one_ms_period(); });
}
FrameWait::FrameWait(FrameWait&& other) noexcept = default;
FrameWait& FrameWait::operator=(FrameWait&& other) noexcept = default;
FrameWait::~FrameWait() = default;

void FrameWait::sleep_until(std::chrono::steady_clock::time_point deadline) {
    if (kind_ != FrameWaitKind::high_resolution_timer) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    // The timer counts in 100 ns units from now; its clock is not steady_clock's, so the
    // deadline is checked again on waking and any rest slept once more.
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        const auto rest = std::chrono::ceil<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(deadline - now);
        LARGE_INTEGER due{};
        due.QuadPart = -rest.count();
        if (!SetWaitableTimer(native_->timer.get(), &due, 0, nullptr, nullptr, FALSE) ||
            WaitForSingleObject(native_->timer.get(), INFINITE) != WAIT_OBJECT_0) {
            std::this_thread::sleep_until(deadline);
            return;
        }
    }
}

}  // namespace qlm::platform
