#include "telephony/PostedDeliveries.h"

void PostedDeliveries::post(std::function<void()> delivery)
{
    m_queue.push_back(std::move(delivery));
    if (!m_pump.isPending())
        m_pump = m_clock.singleShot(0, [this] { pump(); });
}

void PostedDeliveries::pump()
{
    if (m_queue.empty())
        return;
    auto delivery = std::move(m_queue.front());
    m_queue.pop_front();
    // Scheduled before delivering so a handler that lets pending messages run
    // sees the next event there, as it would with a real message loop.
    if (!m_queue.empty())
        m_pump = m_clock.singleShot(0, [this] { pump(); });
    delivery();
}
