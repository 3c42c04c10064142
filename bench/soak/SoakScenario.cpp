#include "bench/soak/SoakScenario.h"

#include "tests/support/DemoFiles.h"
#include "tests/support/SimulatedDevices.h"

// Each line gets a call every 30 s, the lines 7.5 s apart so that calls overlap:
// one picked up on an extension while the caller speaks, the next answered with
// the greeting and a message, in turn.
QByteArray SoakScenario(int minutes, int& calls)
{
    const QByteArray speech = ScenarioDemoFile("caller-speech.wav");
    const QByteArray message = ScenarioDemoFile("message.wav");
    QByteArray s = SimulatedDevices(kSoakLines);
    calls = 0;
    const qint64 endMs = qint64(minutes) * 60000;
    for (qint64 k = 0;; ++k) {
        bool any = false;
        for (int n = 0; n < kSoakLines; ++n) {
            const qint64 t = 2000 + k * kSoakCallEveryMs + n * 7500;
            if (t + 25000 > endMs)
                continue;
            any = true;
            ++calls;
            const QByteArray line = " " + QByteArray::number(n) + " ";
            auto at = [&](qint64 ms) { return QByteArray::number(t + ms) + line; };
            s += at(0) + "ring count=10 interval=2000\n";
            s += at(500) + "callerid number=555" + QByteArray::number(1000 + calls % 9000) + "\n";
            if (k % 2 == 0) {
                s += at(0) + "audio file=" + speech + "\n";
                s += at(3500) + "pickup\n";
                s += at(20000) + "hangup\n";
            } else {
                s += at(14500) + "audio file=" + message + "\n";
                s += at(24000) + "hangup\n";
            }
        }
        if (!any)
            break;
    }
    s += QByteArray::number(endMs + 5000) + " quit\n";
    return s;
}
