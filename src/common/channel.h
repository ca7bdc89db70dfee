// An unbounded first-in-first-out queue between two threads. Sending never blocks and is
// silently dropped once the receiver is gone; receiving never waits.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qlm {

namespace detail {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> items;
    int senders = 1;
    bool receiver_alive = true;
};

}  // namespace detail

// Sending end; movable and copyable (each copy counts as a sender until destroyed).
template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            std::scoped_lock lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Appends `item`; false (and the item dropped) when the receiver is gone.
    bool send(T item) const {
        if (!state_) return false;
        std::scoped_lock lock(state_->mutex);
        if (!state_->receiver_alive) return false;
        state_->items.push_back(std::move(item));
        return true;
    }

private:
    void release() {
        if (!state_) return;
        std::scoped_lock lock(state_->mutex);
        --state_->senders;
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// Receiving end; movable only. Dropping it makes every later send fail silently.
template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { release(); }

    // The oldest waiting item, or nothing when none is waiting.
    std::optional<T> try_receive() {
        if (!state_) return std::nullopt;
        std::scoped_lock lock(state_->mutex);
        if (state_->items.empty()) return std::nullopt;
        T item = std::move(state_->items.front());
        state_->items.pop_front();
        return item;
    }

    // True once every sender is gone and nothing is left to take.
    bool closed() const {
        if (!state_) return true;
        std::scoped_lock lock(state_->mutex);
        return state_->senders == 0 && state_->items.empty();
    }

private:
    void release() {
        if (!state_) return;
        std::scoped_lock lock(state_->mutex);
        state_->receiver_alive = false;
        state_->items.clear();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new queue with one sender and its receiver.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace qlm
