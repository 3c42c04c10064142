#pragma once

// How full a call's jitter buffer runs, counted beside libre's buffer (which
// tells nothing of it). The buffer gives a frame out only while it holds more
// than its least, so it grows whenever packets come late and never shrinks by
// itself: one spell of jitter would leave its delay for the rest of the call.
// Frames that lay unused in the buffer for a whole window are let go instead.
class JitterDepth {
public:
    // `least`: the frames the buffer keeps back; `most`: its size; `window`:
    // the ticks a spare frame must lie unused before it goes.
    JitterDepth(int least, int most, int window)
        : m_least(least), m_most(most), m_window(window), m_spare(most)
    {
    }

    // A packet went into the buffer.
    void put() { m_frames = m_frames < m_most ? m_frames + 1 : m_most; }

    // A tick took a frame out (`got`), or found the buffer at its least.
    // At the end of a window: how many frames the buffer held beyond its
    // least through the whole of it, which the caller takes out unplayed,
    // saying dropped() for each; else 0.
    int tick(bool got);
    void dropped()
    {
        if (m_frames > 0)
            --m_frames;
    }

    int frames() const { return m_frames; }

private:
    int m_least, m_most, m_window;
    int m_frames = 0;
    int m_spare;
    int m_ticks = 0;
};
