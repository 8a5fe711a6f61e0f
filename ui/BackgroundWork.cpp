#include "ui/BackgroundWork.h"

#include <QMetaObject>

#include <thread>

namespace quenlix::background {

std::shared_ptr<Delivery> Delivery::To(QObject* receiver)
{
    auto delivery = std::make_shared<Delivery>();
    delivery->receiver_ = receiver;
    // Runs on the receiver's thread as it is destroyed, before its queued deliveries are dropped with it.
    QObject::connect(receiver, &QObject::destroyed, [delivery] { delivery->receiverGone(); });
    return delivery;
}

void Delivery::setStop(std::stop_source stop)
{
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
}

bool Delivery::liveLocked() const
{
    return receiver_ != nullptr && !(stop_.stop_possible() && stop_.stop_requested());
}

void Delivery::receiverGone()
{
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
    stop_.request_stop();
}

void Delivery::post(std::function<void()> deliver)
{
    // Under the lock: the receiver cannot be destroyed between the check and the queueing, and once it is
    // destroyed Qt drops what was queued to it.
    std::lock_guard lock(mutex_);
    if (!liveLocked()) {
        return;
    }
    QMetaObject::invokeMethod(
        receiver_,
        [self = shared_from_this(), deliver = std::move(deliver)] {
            bool live = false;
            {
                std::lock_guard lock(self->mutex_);
                live = self->liveLocked();
            }
            if (live) {
                deliver();
            }
        },
        Qt::QueuedConnection);
}

std::stop_source StartThread(std::function<void(std::stop_token)> body)
{
    std::jthread thread(std::move(body));
    std::stop_source stop = thread.get_stop_source();
    thread.detach();  // the window never waits for it; the stop source outlives the thread object
    return stop;
}

}  // namespace quenlix::background
