/*
 * Runs the whole update against a local server and an isolated install folder, and checks the
 * outcome, the reported events and the files left behind. Each test publishes a release, calls
 * run, and then reads both the returned outcome and the events that run stored in the fixture. The
 * cases cover a fresh install, an update with nothing to do, refused releases and tickets, and the
 * hand-over to a newer launcher. Publishing has to come before run, since the server starts
 * without a release from this fixture.
 */
#include "updates/pipeline_fixture.h"
#include "support/devserver.h"
#include "support/system.h"
#include "support/waiting.h"
#include "updates/pipeline.h"
#include "updates/ticket_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <variant>
#include <vector>

namespace qlm::updates {
namespace {

using namespace pipeline_test;

// Uses the ticket that the test server accepts. Tests compare the whole value, so the name has to
// survive the update as well.
const GameTicket SESSION{"quindle", std::string(test::TEST_TICKET)};

// Keeps the order of the events and drops those of other kinds. Comparing its size with that of
// the full list therefore shows whether a notice was sent.
std::vector<std::pair<std::string, float>> progress_of(const std::vector<Reported>& events) {
    std::vector<std::pair<std::string, float>> out;
    for (const auto& e : events)
        if (auto* p = std::get_if<Progress>(&e)) out.emplace_back(p->text, p->progress);
    return out;
}

class RunUpdate : public IsolatedInstall {
protected:
    void SetUp() override {
        // The base class prepares the isolated install folder, so it goes before anything that may
        // use it.
        IsolatedInstall::SetUp();
        auto started = test::DevServer::start();
        ASSERT_TRUE(started) << started.error();
        server.emplace(std::move(*started));
        auto made = net::make_service_client(server->ca_pem());
        ASSERT_TRUE(made);
        client.emplace(std::move(*made));
    }

    Outcome run(const GameTicket& ticket = SESSION) {
        RecordingReport report;
        auto outcome = outcome_of(run_update(*client, ticket, server->base_url(), report));
        // Each run replaces the list, so after two runs the events describe the second one alone.
        events = std::move(report.seen);
        return outcome;
    }

    std::vector<std::string> install_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(install)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order; without sorting, two equal listings could
        // compare as different.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<test::DevServer> server;
    std::optional<net::Client> client;
    std::vector<Reported> events;
    // This is 1 MiB, so each of the sixteen download steps the first test expects stands for 65536
    // bytes.
    std::string game = std::string(1048576, 'g');
    std::string launcher = "#!/bin/sh\necho launcher 16\n";
};

TEST_F(RunUpdate, FreshInstallDownloadsInSixteenStepsAndStoresTheManifestLast) {
    // The whole file, not its packed form, which would arrive in far fewer bytes.
    ASSERT_TRUE(server->publish(game, launcher, "0.1.19", 7, LAUNCHER_BUILD, RELEASE_PLATFORM, {"--no-patches"}));
    auto outcome = run();
    auto* ready = std::get_if<ReadyGame>(&outcome);
    ASSERT_TRUE(ready) << (std::holds_alternative<Failed>(outcome) ? std::get<Failed>(outcome).message : "");
    EXPECT_EQ(ready->version, "0.1.19");
    EXPECT_EQ(ready->ticket, SESSION);
    EXPECT_EQ(ready->executable_file, artifact_of(game));
    // The game is stored under its own digest, with the .exe ending on every platform.
    EXPECT_EQ(ready->executable, install / (artifact_of(game).sha256 + ".exe"));
    EXPECT_EQ(read_text(ready->executable), game);

    auto progress = progress_of(events);
    // One event for the check, one for verifying and sixteen for the download make 18.
    ASSERT_EQ(progress.size(), 18u);
    EXPECT_EQ(progress[0], std::make_pair(std::string("Checking for updates"), 0.0f));
    EXPECT_EQ(progress[1], std::make_pair(std::string("Verifying game files"), 0.0f));
    for (int i = 0; i < 16; ++i) {
        // The fractions run from 1/16 = 0.0625 to 16/16 = 1, so the last step reports the whole
        // download.
        EXPECT_EQ(progress[2 + i].first, "Downloading game");
        EXPECT_FLOAT_EQ(progress[2 + i].second, (i + 1) / 16.0f);
    }
    EXPECT_EQ(events.size(), 18u) << "no notice on a plain update";
    // The stored manifest is named after its revision and holds the envelope exactly as served,
    // signature included, so that a later run can verify it again.
    EXPECT_EQ(read_text(install / "7.json"),
              read_text(server->root() / "releases" / (std::string(RELEASE_PLATFORM) + ".json")));
}

TEST_F(RunUpdate, SecondRunSendsTwoProgressEventsAndWritesNothing) {
    ASSERT_TRUE(server->publish(game, launcher, "0.1.19", 7, LAUNCHER_BUILD, RELEASE_PLATFORM));
    ASSERT_TRUE(std::holds_alternative<ReadyGame>(run()));
    auto before = install_entries();
    // Whole seconds: Wine keeps no finer file times.
    const fs::file_time_type manifest_time =
        std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Moving the time an hour back makes a rewrite visible: a file written by the second run would
    // carry the current time, even if its content were the same.
    fs::last_write_time(install / "7.json", manifest_time);

    ASSERT_TRUE(std::holds_alternative<ReadyGame>(run()));
    auto progress = progress_of(events);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].first, "Checking for updates");
    EXPECT_EQ(progress[1].first, "Verifying game files");
    EXPECT_EQ(install_entries(), before);
    EXPECT_EQ(fs::last_write_time(install / "7.json"), manifest_time);
}

TEST_F(RunUpdate, RollbackByRevisionOrLauncherBuildIsRefused) {
    struct Case {
        std::uint64_t stored_revision, stored_build, served_revision, served_build;
    };
    // The second case keeps the revision and lowers only the launcher build, which alone must be
    // enough to refuse the release.
    const Case cases[] = {{10, LAUNCHER_BUILD, 9, LAUNCHER_BUILD}, {10, LAUNCHER_BUILD, 10, LAUNCHER_BUILD - 1}};
    for (const auto& c : cases) {
        // Empties the folder so that a manifest from the previous case can't take part in the
        // comparison.
        for (const auto& e : fs::directory_iterator(install)) fs::remove(e.path());
        ASSERT_TRUE(server->publish(game, launcher, "0.1.20", c.stored_revision, c.stored_build, RELEASE_PLATFORM));
        // The server signs the "installed" manifest too. It is copied before the next publish,
        // which replaces the served file with the older release.
        write_file(install / (std::to_string(c.stored_revision) + ".json"),
                   read_text(server->root() / "releases" / (std::string(RELEASE_PLATFORM) + ".json")));
        ASSERT_TRUE(server->publish(game, launcher, "0.1.19", c.served_revision, c.served_build, RELEASE_PLATFORM));
        auto outcome = run();
        ASSERT_TRUE(std::holds_alternative<Failed>(outcome));
        EXPECT_EQ(std::get<Failed>(outcome).message, "Release verification failed.");
        EXPECT_EQ(progress_of(events).size(), 1u) << "stops after the check";
    }
}

TEST_F(RunUpdate, MalformedTicketSendsNothingAtAll) {
    ASSERT_TRUE(server->publish(game, launcher, "0.1.19", 7, LAUNCHER_BUILD, RELEASE_PLATFORM));
    auto before = server->requests();
    // The ticket has the right length of 64 but starts with a "g", which is no hexadecimal digit.
    // Not even the "Checking for updates" event comes before this refusal.
    auto outcome = run(GameTicket{"quindle", "g123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"});
    ASSERT_TRUE(std::holds_alternative<Failed>(outcome));
    EXPECT_EQ(std::get<Failed>(outcome).message, "Release verification failed.");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(server->requests(), before);
}

TEST_F(RunUpdate, UnknownTicketIsAnExpiredSession) {
    ASSERT_TRUE(server->publish(game, launcher, "0.1.19", 7, LAUNCHER_BUILD, RELEASE_PLATFORM));
    // This ticket is well formed, so it passes the local check and it is the server that turns it
    // down.
    auto outcome = run(GameTicket{"quindle", std::string(64, 'a')});
    ASSERT_TRUE(std::holds_alternative<Failed>(outcome));
    EXPECT_EQ(std::get<Failed>(outcome).message, "Session expired. Sign in again.");
}

TEST_F(RunUpdate, NewerLauncherIsDownloadedStoredAndStartedWithTheSession) {
    // It prints its arguments and then its input: a script, or on Windows the probe.
    std::string newer = test::ON_WINDOWS ? read_text(QLM_PIPELINE_PROBE) : "#!/bin/sh\nprintf '%s ' \"$@\"\ncat\n";
    ASSERT_TRUE(server->publish(game, newer, "0.1.19", 8, LAUNCHER_BUILD + 1, RELEASE_PLATFORM));
    Outcome outcome;
    // The run happens inside the capture, so that the output of the launcher it starts is
    // collected. The outcome leaves through the reference.
    auto resumed = test::output_of_children([&] { outcome = run(); });
    ASSERT_TRUE(std::holds_alternative<HandedOver>(outcome))
        << (std::holds_alternative<Failed>(outcome) ? std::get<Failed>(outcome).message : "");

    auto progress = progress_of(events);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front().first, "Checking for updates");
    EXPECT_EQ(progress[1].first, "Updating launcher");
    if (test::ON_WINDOWS) {
        // The probe is large enough to be reported on the way; the download still ends whole.
        auto last = std::find_if(progress.rbegin(), progress.rend(), [](const auto& p) { return p.first == "Updating launcher"; });
        EXPECT_FLOAT_EQ(last->second, 1.0f);
    } else {
        // The script is small enough to arrive in one step, so its first report is already
        // complete.
        EXPECT_FLOAT_EQ(progress[1].second, 1.0f);
    }
    EXPECT_EQ(progress.back().first, "Restarting launcher");
    for (const auto& p : progress) EXPECT_NE(p.first, "Verifying game files");

    EXPECT_FALSE(fs::exists(install / (artifact_of(game).sha256 + ".exe"))) << "the new launcher checks the game";
    EXPECT_TRUE(fs::exists(install / "8.json"));
    std::string session = ticket_line(SESSION);
    session.pop_back();  // its line feed, printed as this system's line end
    // The script prints its arguments, each followed by a space, and then copies its input. The
    // expected text thus shows that "--resume" is the sole argument and that the session arrives
    // through standard input, not on the command line.
    EXPECT_EQ(resumed, "--resume " + session + std::string(test::LINE_END));
}

TEST_F(RunUpdate, SameBuildFromOutsideTheInstallFolderGoesOnToTheGame) {
    ASSERT_TRUE(server->publish(game, launcher, "0.1.19", 7, LAUNCHER_BUILD, RELEASE_PLATFORM));
    ASSERT_TRUE(std::holds_alternative<ReadyGame>(run()));
    // The running test program isn't in the install folder, but with an equal build that must
    // cause neither a notice nor an installing step.
    for (const auto& e : events) EXPECT_FALSE(std::holds_alternative<Notice>(e));
    for (const auto& p : progress_of(events)) EXPECT_NE(p.first, "Installing Quellmoor Launcher");
}

}  // namespace
}  // namespace qlm::updates
