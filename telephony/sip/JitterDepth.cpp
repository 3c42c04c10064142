/*
 * Tracks the lowest fill over each window and returns its excess: a least of 2 and a lowest fill
 * of 5 shed 3.
 */
#include "telephony/sip/JitterDepth.h"

#include <algorithm>

int JitterDepth::tick(bool got)
{
    if (got)
        m_frames = std::max(0, m_frames - 1);
    else
        m_frames = std::min(m_frames, m_least); // it gives nothing only at its least
    m_spare = std::min(m_spare, got ? m_frames : 0);
    if (++m_ticks < m_window)
        return 0;
    const int shed = std::max(0, m_spare - m_least);
    m_ticks = 0;
    m_spare = m_most;
    return shed;
}
