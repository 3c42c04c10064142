#pragma once

#include "base/ResultOr.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The recordings as the pages play them: TrueSpeech transcoded to the MP3 of
// PhoneAudio.h, made on a worker thread (minutes of speech take a noticeable
// moment of FFmpeg, which the lines' timers must never wait for) and kept for
// the few recordings played last, so an audio element's range requests while
// it seeks are answered from memory.
class PlayableAudio : public QObject {
public:
    static constexpr int kKept = 4;
    using Bytes = std::shared_ptr<const QByteArray>;
    using Ready = std::function<void(const ResultOr<Bytes>&)>;

    explicit PlayableAudio(QObject* parent = nullptr);
    ~PlayableAudio() override;

    // Calls `ready` on this thread with the MP3 of the recording at `path`: at
    // once when it is kept, else once it is made. One transcoding per path at a
    // time; callers asking meanwhile wait for it.
    void get(const QString& path, Ready ready);
    // Starts making the MP3 of `path` unless it is kept or under way.
    void prepare(const QString& path);
    // Kept and in-flight results of `path` are dropped (a recording deleted).
    void forget(const QString& path);

private:
    void finished(const QString& path, const ResultOr<Bytes>& result);

    QThreadPool m_pool;
    struct Kept {
        Bytes bytes;
        quint64 used = 0;
    };
    std::map<QString, Kept> m_kept;
    std::map<QString, std::vector<Ready>> m_waiting;
    quint64 m_uses = 0;
};
