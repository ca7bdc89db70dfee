// Wine's Schannel answers the server's close_notify with SEC_E_OK and no bytes, so the
// answer a real Windows gives (SEC_I_CONTEXT_EXPIRED) never reaches the stream under Wine.
// The decision on each answer is tested here instead; what a clean end means for a body is
// TruncatedBody.ACleanStreamEndInsideTheFramingIsACut.
#include "net/backend/schannel_records.h"

#include <gtest/gtest.h>

#include <windows.h>
#define SECURITY_WIN32
#include <security.h>

namespace qlm::net::backend {
namespace {

TEST(SchannelRecords, OnlyCloseNotifyEndsTheStreamCleanly) {
    const struct {
        const char* name;
        long status;
        RecordOutcome outcome;
    } cases[] = {
        {.name = "a record (or Wine's close_notify)", .status = SEC_E_OK, .outcome = RecordOutcome::data},
        {.name = "half a record", .status = SEC_E_INCOMPLETE_MESSAGE, .outcome = RecordOutcome::need_more},
        {.name = "close_notify on Windows", .status = SEC_I_CONTEXT_EXPIRED, .outcome = RecordOutcome::closed},
        {.name = "renegotiation", .status = SEC_I_RENEGOTIATE, .outcome = RecordOutcome::broken},
        {.name = "a record that does not decrypt", .status = SEC_E_DECRYPT_FAILURE, .outcome = RecordOutcome::broken},
        {.name = "a message out of order", .status = SEC_E_OUT_OF_SEQUENCE, .outcome = RecordOutcome::broken},
    };
    for (const auto& c : cases) EXPECT_EQ(record_outcome(c.status), c.outcome) << c.name;
}

}  // namespace
}  // namespace qlm::net::backend
