#pragma once

#include "base/Clock.h"

#include <deque>
#include <functional>

// What a line backend hands to the program (line events, wave buffers, status
// lines): each on its own turn of the event loop, in the order posted, never
// from inside the operation that caused it.
class PostedDeliveries {
public:
    explicit PostedDeliveries(Clock& clock) : m_clock(clock) {}
    void post(std::function<void()> delivery);

private:
    void pump();

    Clock& m_clock;
    std::deque<std::function<void()>> m_queue;
    OneShot m_pump;
};
