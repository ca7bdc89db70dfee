// poll_hub on a queue the test fills itself: order, the title-keeping rule and the open
// overlay.
#include "hub/hub.h"

#include <gtest/gtest.h>

namespace qlm::hub {
namespace {

using Kind = WorldStatus::Kind;

Story story(std::string title) { return {"TAG", std::move(title), "summary", {"note"}}; }

News news(std::initializer_list<const char*> titles) {
    News out;
    for (const char* title : titles) out.stories.push_back(story(title));
    return out;
}

struct PollFixture : ::testing::Test {
    PollFixture() {
        auto [tx, rx] = make_channel<HubMessage>();
        sender.emplace(std::move(tx));
        hub.receiver.emplace(std::move(rx));
        hub.stories = news({"Alpha", "Beta", "Gamma"}).stories;
    }
    std::optional<Sender<HubMessage>> sender;
    HubState hub;
};

TEST_F(PollFixture, AppliesStatusesInOrderAndDrainsTheQueue) {
    sender->send(WorldStatus{Kind::offline});
    sender->send(WorldStatus{Kind::online, 3, 10, 25});
    poll_hub(hub);
    EXPECT_EQ(hub.status, (WorldStatus{Kind::online, 3, 10, 25}));
    EXPECT_FALSE(hub.receiver->try_receive().has_value());
}

TEST_F(PollFixture, RefreshKeepsTheStoryTheReaderIsOn) {
    hub.index = 1;  // "Beta"
    sender->send(news({"New", "Other", "Beta", "Beta"}));
    poll_hub(hub);
    EXPECT_EQ(hub.stories.size(), 4u);
    EXPECT_EQ(hub.index, 2u);  // the first story with that title
    EXPECT_EQ(hub.stories[hub.index].title, "Beta");
}

TEST_F(PollFixture, RefreshThatDropsTheTitleShowsTheFirstStory) {
    hub.index = 2;
    sender->send(news({"One", "Two", "Three", "Four"}));
    poll_hub(hub);
    EXPECT_EQ(hub.index, 0u);
    EXPECT_EQ(hub.stories[0].title, "One");
}

TEST_F(PollFixture, TitlesCompareByteForByte) {
    hub.index = 1;
    sender->send(news({"beta", "Beta ", "BETA"}));
    poll_hub(hub);
    EXPECT_EQ(hub.index, 0u);
    EXPECT_EQ(hub.stories[1].title, "Beta ");
}

TEST_F(PollFixture, ShorterListNeverLeavesTheIndexPastTheEnd) {
    hub.index = 2;
    sender->send(news({"Gamma"}));
    poll_hub(hub);
    EXPECT_EQ(hub.index, 0u);
    EXPECT_EQ(hub.stories.size(), 1u);
}

TEST_F(PollFixture, NewsWhileNotesAreOpenAreDroppedButStatusStillApplies) {
    hub.index = 1;
    hub.notes_open = true;
    sender->send(news({"Replaced"}));
    sender->send(WorldStatus{Kind::maintenance});
    poll_hub(hub);
    EXPECT_EQ(hub.status.kind, Kind::maintenance);
    ASSERT_EQ(hub.stories.size(), 3u);
    EXPECT_EQ(hub.stories[1].title, "Beta");
    EXPECT_EQ(hub.index, 1u);

    // Dropped for good: closing the overlay does not bring them back.
    hub.notes_open = false;
    poll_hub(hub);
    EXPECT_EQ(hub.stories[0].title, "Alpha");
}

TEST_F(PollFixture, LaterNewsInTheSameFrameWin) {
    sender->send(news({"First"}));
    sender->send(news({"Second", "Third"}));
    poll_hub(hub);
    ASSERT_EQ(hub.stories.size(), 2u);
    EXPECT_EQ(hub.stories[0].title, "Second");
}

TEST_F(PollFixture, IdenticalListStillReplaces) {
    hub.index = 2;
    sender->send(news({"Alpha", "Beta", "Gamma"}));
    poll_hub(hub);
    EXPECT_EQ(hub.index, 2u);
    EXPECT_EQ(hub.stories.size(), 3u);
}

TEST_F(PollFixture, GoneSenderLeavesTheStateAsItWas) {
    sender->send(WorldStatus{Kind::offline});
    sender.reset();
    poll_hub(hub);
    poll_hub(hub);
    EXPECT_EQ(hub.status.kind, Kind::offline);
    EXPECT_EQ(hub.stories.size(), 3u);
}

TEST(PollHub, WithoutAReceiverChangesNothing) {
    HubState hub;
    hub.stories = {story("Only")};
    hub.status = {Kind::local_test};
    poll_hub(hub);
    EXPECT_EQ(hub.status.kind, Kind::local_test);
    EXPECT_EQ(hub.stories.size(), 1u);
}

const ServiceProfile kLocalTest{.game_server_url = {}, .account_url = {}, .ca_pem = {},
                                .kind = ServiceKind::local_sign_in_test};

TEST(StartHub, LocalTestModeHasNoQueueAndTheBuiltInStories) {
    HubState hub = start_hub(kLocalTest);
    EXPECT_FALSE(hub.receiver.has_value());
    EXPECT_EQ(hub.status.kind, Kind::local_test);
    EXPECT_EQ(hub.stories, builtin_stories());
    EXPECT_EQ(hub.index, 0u);
    EXPECT_FALSE(hub.notes_open);
}

TEST(StartHub, AThreadThatCannotStartLeavesTheHubOffline) {
    bool asked = false;
    HubTestHooks hooks;
    hooks.start_thread = [&asked](std::function<void()>) {
        asked = true;
        return false;
    };
    HubState hub = start_hub({.game_server_url = "https://127.0.0.1:9", .account_url = {}, .ca_pem = {},
                              .kind = ServiceKind::product},
                             std::move(hooks));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(hub.receiver.has_value());
    EXPECT_EQ(hub.status.kind, Kind::offline);
    EXPECT_EQ(hub.stories, builtin_stories());
}

}  // namespace
}  // namespace qlm::hub
