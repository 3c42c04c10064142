#include "web/PlayableAudio.h"

#include "audio/PhoneAudio.h"

PlayableAudio::PlayableAudio(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

PlayableAudio::~PlayableAudio()
{
    // A transcoding under way ends first; what it posts back dies with this object.
    m_pool.waitForDone();
}

void PlayableAudio::get(const QString& path, Ready ready)
{
    if (const auto it = m_kept.find(path); it != m_kept.end()) {
        it->second.used = ++m_uses;
        ready(it->second.bytes);
        return;
    }
    std::vector<Ready>& waiting = m_waiting[path];
    waiting.push_back(std::move(ready));
    if (waiting.size() > 1)
        return;
    m_pool.start([this, path] {
        ResultOr<PhoneAudio> audio = TranscodeToPhoneAudio(path);
        ResultOr<Bytes> result = audio ? ResultOr<Bytes>(std::make_shared<const QByteArray>(
                                             std::move(audio.value().bytes)))
                                       : ResultOr<Bytes>(audio.result());
        // The destructor waits for this task, so the object is alive here; what
        // is posted to it is dropped if it goes before the event loop runs it.
        QMetaObject::invokeMethod(
            this, [this, path, result] { finished(path, result); }, Qt::QueuedConnection);
    });
}

void PlayableAudio::prepare(const QString& path)
{
    if (!m_kept.count(path) && !m_waiting.count(path))
        get(path, [](const ResultOr<Bytes>&) {});
}

void PlayableAudio::finished(const QString& path, const ResultOr<Bytes>& result)
{
    const auto it = m_waiting.find(path);
    if (it == m_waiting.end())
        return; // forgotten meanwhile
    std::vector<Ready> waiting = std::move(it->second);
    m_waiting.erase(it);
    if (result) {
        if (static_cast<int>(m_kept.size()) >= kKept) {
            auto oldest = m_kept.begin();
            for (auto k = m_kept.begin(); k != m_kept.end(); ++k)
                if (k->second.used < oldest->second.used)
                    oldest = k;
            m_kept.erase(oldest);
        }
        m_kept[path] = Kept{result.value(), ++m_uses};
    }
    for (Ready& ready : waiting)
        ready(result);
}

void PlayableAudio::forget(const QString& path)
{
    m_kept.erase(path);
    m_waiting.erase(path);
}
