#include "main/job_runner.h"

#include "signin/browser_sign_in.h"
#include "signin/service_calls.h"
#include "updates/pipeline.h"
#include "updates/release.h"

#include <variant>

namespace qlm::main {

namespace {

// The pipeline's stages and notices as the frame loop's events.
class EventReport final : public updates::UpdateReport {
public:
    explicit EventReport(const EventSender& events) : events_(events) {}
    void progress(std::string_view stage, float fraction) override {
        events_.send(Progress{std::string(stage), fraction});
    }
    void notice(const Message& message) override { events_.send(Notice{message}); }

private:
    const EventSender& events_;
};

JobOutcome run_update(net::Client& client, const GameTicket& ticket, const ServiceProfile& services,
                      const EventSender& events) {
    EventReport report(events);
    auto outcome = updates::run_update(client, ticket, services.game_server_url, report);
    if (!outcome) return Failed{outcome.error()};
    return std::visit([](auto&& o) -> JobOutcome { return std::move(o); }, std::move(*outcome));
}

}  // namespace

std::expected<net::Client, Message> make_client(const WorkerJob& job, const ServiceProfile& services) {
    const bool local_test = services.kind == ServiceKind::local_sign_in_test;
    if (local_test && !std::holds_alternative<Update>(job)) return net::make_test_client();
    return net::make_service_client(services.ca_pem);
}

ServiceProfile sign_in_services(const ServiceProfile& services) {
    if (services.kind != ServiceKind::local_sign_in_test) return services;
    ServiceProfile local = services;
    local.game_server_url = services.local_sign_in_url;
    local.account_url = services.local_sign_in_url;
    return local;
}

JobOutcome run_job(WorkerJob job, const ServiceProfile& services, const EventSender& events) {
    auto client = make_client(job, services);
    if (!client) return Failed{Message(updates::RELEASE_VERIFICATION_FAILED)};
    const bool local_test = services.kind == ServiceKind::local_sign_in_test;

    if (auto* sign_in = std::get_if<SignIn>(&job)) {
        auto ticket = signin::browser_sign_in(*client, sign_in_services(services), sign_in->page, sign_in->cancel);
        if (!ticket) return Failed{ticket.error()};
        events.send(SignInAccepted{});
        if (local_test) return SignedIn{*ticket};
        return run_update(*client, *ticket, services, events);
    }
    if (auto* log_out = std::get_if<LogOut>(&job)) {
        auto revoked = signin::revoke_ticket(*client, log_out->ticket, sign_in_services(services).game_server_url);
        if (!revoked) return Failed{revoked.error()};
        return LoggedOut{};
    }
    return run_update(*client, std::get<Update>(job).ticket, services, events);
}

}  // namespace qlm::main
