#include "main/launcher_routine.h"

#include <gtest/gtest.h>

namespace {

using qlm::main::CaptureDecision;
using qlm::main::draws_frame;

struct DrawCase {
    bool visible;
    CaptureDecision::Kind capture;
    bool drawn;
};
constexpr DrawCase kDrawCases[] = {
    {true, CaptureDecision::Kind::run_on, true},   {true, CaptureDecision::Kind::wait, true},
    {true, CaptureDecision::Kind::save, true},     {false, CaptureDecision::Kind::run_on, false},
    {false, CaptureDecision::Kind::wait, false},   {false, CaptureDecision::Kind::save, true},
};

TEST(IdleDecision, AHiddenWindowDrawsOnlyTheFrameThatIsSaved) {
    for (const DrawCase& c : kDrawCases)
        EXPECT_EQ(draws_frame(c.visible, c.capture), c.drawn)
            << "visible " << c.visible << ", capture " << static_cast<int>(c.capture);
}

}  // namespace
