#include "common/channel.h"
#include "common/game_ticket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qlm {
namespace {

TEST(Channel, DeliversInOrderAndNeverWaits) {
    auto [tx, rx] = make_channel<int>();
    EXPECT_FALSE(rx.try_receive());
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.send(2));
    EXPECT_EQ(rx.try_receive(), 1);
    EXPECT_EQ(rx.try_receive(), 2);
    EXPECT_FALSE(rx.try_receive());
}

TEST(Channel, SendFailsSilentlyOnceReceiverIsGone) {
    auto [tx, rx] = make_channel<int>();
    { auto dropped = std::move(rx); }
    EXPECT_FALSE(tx.send(3));
}

TEST(Channel, ClosedOnlyWhenSendersGoneAndDrained) {
    auto [tx, rx] = make_channel<int>();
    tx.send(7);
    { auto gone = std::move(tx); }
    EXPECT_FALSE(rx.closed());
    EXPECT_EQ(rx.try_receive(), 7);
    EXPECT_TRUE(rx.closed());
}

TEST(Channel, CopiedSendersKeepTheQueueOpen) {
    auto [tx, rx] = make_channel<int>();
    auto copy = tx;
    { auto gone = std::move(tx); }
    EXPECT_FALSE(rx.closed());
    copy.send(1);
    { auto gone = std::move(copy); }
    EXPECT_EQ(rx.try_receive(), 1);
    EXPECT_TRUE(rx.closed());
}

TEST(Channel, ManyItemsAcrossThreadsArriveOnceInOrder) {
    auto [tx, rx] = make_channel<int>();
    std::thread producer([tx = std::move(tx)] {
        for (int i = 0; i < 20000; ++i) tx.send(i);
    });
    std::vector<int> got;
    while (!rx.closed()) {
        if (auto v = rx.try_receive()) got.push_back(*v);
    }
    producer.join();
    ASSERT_EQ(got.size(), 20000u);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(got[i], i);
}

TEST(Channel, ReceiverDroppedWhileProducerRuns) {
    auto [tx, rx] = make_channel<std::vector<int>>();
    std::atomic<bool> dropped = false;
    int sent = 0;
    bool sent_after_drop = false;
    std::thread producer([tx = std::move(tx), &dropped, &sent, &sent_after_drop] {
        // Sends until one is refused; a send accepted after the drop was seen ends it too,
        // so a channel that never refuses cannot keep the producer running.
        for (;;) {
            const bool was_dropped = dropped.load();
            if (!tx.send(std::vector<int>(8, sent))) break;
            ++sent;
            if (was_dropped) {
                sent_after_drop = true;
                break;
            }
        }
        for (int k = 0; k < 100 && !sent_after_drop; ++k) sent_after_drop = tx.send({k});
    });
    while (!rx.try_receive()) {
    }
    { auto gone = std::move(rx); }
    dropped = true;
    producer.join();
    EXPECT_GE(sent, 1);
    EXPECT_FALSE(sent_after_drop);
}

struct TicketCase {
    const char* username;
    const char* ticket;
    bool acceptable;
};
constexpr TicketCase kTickets[] = {
    {"quindle", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
    {"Q_1", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", true},
    {"abcdefghijklmnopqrst", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
    {"abcdefghijklmnopqrstu", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", false},
    {"", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", false},
    {"bad name", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", false},
    {"quindle", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde", false},
    {"quindle", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0", false},
    {"quindle", "g123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", false},
};

TEST(GameTicket, AcceptanceRules) {
    for (const auto& c : kTickets) {
        EXPECT_EQ(is_acceptable(GameTicket{c.username, c.ticket}), c.acceptable) << c.username << " " << c.ticket;
    }
}

}  // namespace
}  // namespace qlm
