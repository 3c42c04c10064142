/*
 * Builds the window that works the far end by hand and turns its buttons into scenario events. A
 * handler reads its widgets into a ScenarioEvent and hands it to play(), which adds the chosen
 * line, runs the event and reports the outcome in lblResult. Sound from a file and from the
 * microphone meet in talkFrom(), which decodes it to line samples first. The microphone button
 * works in two presses, with the recorder holding the state between them. Choosing a line also
 * presets the ring controls from what the program has learnt about that line.
 */
#include "telephony/sim/frmSimLines.h"

#include "audio/AudioFileDecoder.h"
#include "audio/gui/WaveRecorder.h"
#include "base/Core.h"
#include "base/gui/TextRoom.h"
#include "telephony/sim/ScenarioRunner.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Also the bound that followLearntCadence checks before it indexes the program's line table.
constexpr int kLines = 4; // the program watches line indexes 0 to 3
// A line that has learnt no cadence yet: the common ring cadence of a landline,
// and the rings its calibration call needs.
constexpr int kUncalibratedRingIntervalMs = 6000;
constexpr int kCalibrationRings = 7;
// A learnt line's call, answered after the usual rings.
constexpr int kRings = 4;
// What a learnt interval holds beyond the gap measured between two rings.
constexpr int kLearntMarginMs = 100;

// Returns the widget it names, so creating, naming and assigning fit in one expression. Qt can
// then find the widget by that name.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

frmSimLines::frmSimLines(Core& core, SimLines& lines, QWidget* parent)
    : QWidget(parent, Qt::Window), m_core(core), m_lines(lines),
      m_micFile(core.dataFile(QStringLiteral("tmp/far-end-microphone.wav")))
{
    setObjectName(QStringLiteral("frmSimLines"));
    setWindowTitle(core.LoadText(1370));
    const auto text = [&core](int id) { return core.LoadText(id); };

    cboLine = Named(new QComboBox, "cboLine");
    // The line index is stored as the item's data, which is what play() and followLearntCadence
    // read back. With two devices the box offers Line0 and Line1; with none it stays empty, a case
    // play() checks for.
    for (int n = 0; n < std::min(kLines, lines.deviceCount()); ++n)
        cboLine->addItem(QStringLiteral("Line%1").arg(n), n);
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(new QLabel(text(1371)));
    lineRow->addWidget(cboLine);
    lineRow->addStretch();

    auto* incoming = new QGroupBox(text(1372));
    spnRings = Named(new QSpinBox, "spnRings");
    spnRings->setRange(1, 50);
    spnRings->setValue(kRings);
    spnInterval = Named(new QSpinBox, "spnInterval");
    // These limits serve followLearntCadence too, which takes over a measured gap only if it lies
    // within them.
    spnInterval->setRange(1000, 15000);
    spnInterval->setSingleStep(100);
    spnInterval->setValue(kUncalibratedRingIntervalMs);
    cmdRing = Named(new QPushButton(text(1375)), "cmdRing");
    txtNumber = Named(new QLineEdit, "txtNumber");
    txtNumber->setPlaceholderText(QStringLiteral("5551234"));
    MakeRoomForPlaceholder(*txtNumber);
    txtName = Named(new QLineEdit, "txtName");
    cmdCallerId = Named(new QPushButton(text(1378)), "cmdCallerId");
    cmdPickup = Named(new QPushButton(text(1387)), "cmdPickup");
    // The widgets are created without a parent. Adding them to a layout installed on the group box
    // makes the box their parent, so Qt deletes them with the window.
    auto* in = new QGridLayout(incoming);
    in->addWidget(new QLabel(text(1373)), 0, 0);
    in->addWidget(spnRings, 0, 1);
    in->addWidget(new QLabel(text(1374)), 0, 2);
    in->addWidget(spnInterval, 0, 3);
    in->addWidget(cmdRing, 0, 4);
    in->addWidget(new QLabel(text(1376)), 1, 0);
    in->addWidget(txtNumber, 1, 1);
    in->addWidget(new QLabel(text(1377)), 1, 2);
    in->addWidget(txtName, 1, 3);
    in->addWidget(cmdCallerId, 1, 4);
    in->addWidget(cmdPickup, 2, 4);

    auto* farEnd = new QGroupBox(text(1379));
    txtSoundFile = Named(new QLineEdit, "txtSoundFile");
    cmdChooseFile = Named(new QPushButton(text(1381)), "cmdChooseFile");
    cmdTalkFile = Named(new QPushButton(text(1382)), "cmdTalkFile");
    cmdTalkMic = Named(new QPushButton(text(1383)), "cmdTalkMic");
    txtKeys = Named(new QLineEdit, "txtKeys");
    txtKeys->setPlaceholderText(QStringLiteral("1#"));
    cmdKeys = Named(new QPushButton(text(1386)), "cmdKeys");
    cmdHangup = Named(new QPushButton(text(1388)), "cmdHangup");
    auto* far = new QGridLayout(farEnd);
    far->addWidget(new QLabel(text(1380)), 0, 0);
    far->addWidget(txtSoundFile, 0, 1, 1, 2);
    far->addWidget(cmdChooseFile, 0, 3);
    far->addWidget(cmdTalkFile, 1, 1);
    far->addWidget(cmdTalkMic, 1, 2, 1, 2);
    far->addWidget(new QLabel(text(1385)), 2, 0);
    far->addWidget(txtKeys, 2, 1);
    far->addWidget(cmdKeys, 2, 2);
    far->addWidget(cmdHangup, 2, 3);

    auto* dialOut = new QGroupBox(text(1389));
    optAnswer = Named(new QRadioButton(text(1391)), "optAnswer");
    optBusy = Named(new QRadioButton(text(1392)), "optBusy");
    optNever = Named(new QRadioButton(text(1393)), "optNever");
    // Radio buttons under one parent exclude each other, so with one checked from the start there
    // is always a choice for cmdNextDialOut_Click to read.
    optAnswer->setChecked(true);
    spnAfter = Named(new QSpinBox, "spnAfter");
    spnAfter->setRange(0, 60000);
    spnAfter->setSingleStep(500);
    spnAfter->setValue(3000);
    cmdNextDialOut = Named(new QPushButton(text(1394)), "cmdNextDialOut");
    auto* out = new QGridLayout(dialOut);
    out->addWidget(optAnswer, 0, 0);
    out->addWidget(optBusy, 0, 1);
    out->addWidget(optNever, 0, 2);
    out->addWidget(new QLabel(text(1390)), 1, 0);
    out->addWidget(spnAfter, 1, 1);
    out->addWidget(cmdNextDialOut, 1, 2);

    lblResult = Named(new QLabel, "lblResult");
    lblResult->setWordWrap(true);
    auto* root = new QVBoxLayout(this);
    root->addLayout(lineRow);
    root->addWidget(incoming);
    root->addWidget(farEnd);
    root->addWidget(dialOut);
    root->addWidget(lblResult);

    // The box was filled before this connection was made, so the selection of its first item went
    // unheard. The direct call below sets the ring controls for that item.
    connect(cboLine, &QComboBox::currentIndexChanged, this, &frmSimLines::followLearntCadence);
    followLearntCadence();
    connect(cmdRing, &QPushButton::clicked, this, &frmSimLines::cmdRing_Click);
    connect(cmdCallerId, &QPushButton::clicked, this, &frmSimLines::cmdCallerId_Click);
    connect(cmdPickup, &QPushButton::clicked, this, &frmSimLines::cmdPickup_Click);
    connect(cmdTalkFile, &QPushButton::clicked, this, &frmSimLines::cmdTalkFile_Click);
    connect(cmdTalkMic, &QPushButton::clicked, this, &frmSimLines::cmdTalkMic_Click);
    connect(cmdKeys, &QPushButton::clicked, this, &frmSimLines::cmdKeys_Click);
    connect(cmdHangup, &QPushButton::clicked, this, &frmSimLines::cmdHangup_Click);
    connect(cmdNextDialOut, &QPushButton::clicked, this, &frmSimLines::cmdNextDialOut_Click);
    connect(cmdChooseFile, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, m_core.LoadText(1380), txtSoundFile->text());
        // A cancelled dialog returns an empty string, and the path already in the field then
        // stays.
        if (!file.isEmpty())
            txtSoundFile->setText(file);
    });
}

// Defined here and not in the header, where WaveRecorder is only declared: unique_ptr needs the
// complete type to delete the recorder.
frmSimLines::~frmSimLines() = default;

bool frmSimLines::play(ScenarioEvent e, const QString& what)
{
    e.line = cboLine->currentData().toInt();
    const bool ok = cboLine->count() > 0 && RunScenarioEvent(m_lines, e);
    lblResult->setText(m_core.LoadText(ok ? 1395 : 1396) + QStringLiteral(" ") +
                       cboLine->currentText() + QStringLiteral(" ") + what);
    // An empty style sheet takes away the red that an earlier failure may have left.
    lblResult->setStyleSheet(ok ? QString() : QStringLiteral("color: rgb(200, 0, 0);"));
    return ok;
}

void frmSimLines::cmdRing_Click()
{
    ScenarioEvent e;
    e.kind = ScenarioEvent::Kind::Ring;
    e.count = spnRings->value();
    e.intervalMs = spnInterval->value();
    (void)play(e, cmdRing->text()); // the outcome is shown in the window
}

void frmSimLines::cmdCallerId_Click()
{
    ScenarioEvent e;
    e.kind = ScenarioEvent::Kind::CallerId;
    e.number = txtNumber->text().trimmed();
    e.name = txtName->text().trimmed();
    (void)play(e, cmdCallerId->text());
}

void frmSimLines::cmdPickup_Click()
{
    ScenarioEvent e;
    e.kind = ScenarioEvent::Kind::Pickup;
    (void)play(e, cmdPickup->text());
}

bool frmSimLines::talkFrom(const QString& path)
{
    // Decoding comes before any event is built, so a file that cannot be read shows its error and
    // leaves the call untouched.
    ResultOr<std::vector<std::int16_t>> decoded = DecodeToPcm8kMono(path);
    if (!decoded) {
        lblResult->setText(m_core.LoadText(1397) + QStringLiteral(" ") + decoded.error());
        lblResult->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
        return false;
    }
    // The samples are moved into shared storage, so passing the event to play() by value copies a
    // pointer and not the sound.
    auto samples = std::make_shared<std::vector<std::int16_t>>(std::move(decoded).value());
    ScenarioEvent e;
    e.kind = ScenarioEvent::Kind::Audio;
    e.audio = std::move(samples);
    // Eight samples make a millisecond, so 12000 samples are shown as 1500 ms. A microphone
    // recording comes through here too and is reported under the same button text.
    return play(e, QStringLiteral("%1 (%2 ms)").arg(cmdTalkFile->text()).arg(e.audio->size() / 8));
}

void frmSimLines::cmdTalkFile_Click()
{
    (void)talkFrom(txtSoundFile->text());
}

void frmSimLines::cmdTalkMic_Click()
{
    // First press: the microphone records what the far end says; second press:
    // it is said into the call.
    if (m_microphone && m_microphone->isRecording()) {
        // Recording has to stop before talkFrom() reads the file back. The button returns to its
        // first label whether or not the recording was saved, since the next press starts a new
        // one.
        const Result saved = m_microphone->Stop();
        cmdTalkMic->setText(m_core.LoadText(1383));
        if (!saved) {
            lblResult->setText(m_core.LoadText(1397) + QStringLiteral(" ") + saved.error());
            return;
        }
        (void)talkFrom(m_micFile);
        return;
    }
    // The recorder is made at first use and then kept, so its existence does not tell the two
    // presses apart; isRecording() does.
    if (!m_microphone)
        m_microphone = std::make_unique<WaveRecorder>();
    // The button takes its second label only once recording has started. After a failed start it
    // still offers the first press.
    if (const Result started = m_microphone->Start(m_micFile); !started) {
        lblResult->setText(m_core.LoadText(1367) + QStringLiteral(" ") + started.error());
        lblResult->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
        return;
    }
    cmdTalkMic->setText(m_core.LoadText(1384));
    lblResult->setText(m_core.LoadText(1369));
    lblResult->setStyleSheet(QString());
}

void frmSimLines::cmdKeys_Click()
{
    ScenarioEvent e;
    e.kind = ScenarioEvent::Kind::Keys;
    // Typed " 1a# " goes out as "1A#".
    e.digits = txtKeys->text().trimmed().toUpper();
    (void)play(e, cmdKeys->text() + QStringLiteral(" ") + e.digits);
}

void frmSimLines::cmdHangup_Click()
{
    ScenarioEvent e;
    e.kind = ScenarioEvent::Kind::Hangup;
    (void)play(e, cmdHangup->text());
}

void frmSimLines::cmdNextDialOut_Click()
{
    ScenarioEvent e;
    // Anything but busy or never counts as an answer. The delay is set for all three kinds.
    e.kind = optBusy->isChecked()    ? ScenarioEvent::Kind::Busy
             : optNever->isChecked() ? ScenarioEvent::Kind::NoAnswer
                                     : ScenarioEvent::Kind::Answer;
    e.afterMs = spnAfter->value();
    // Tests the buttons in the same order as the choice of kind above, so the text shown belongs
    // to the event that is played.
    const QRadioButton* chosen = optBusy->isChecked()    ? optBusy
                                 : optNever->isChecked() ? optNever
                                                         : optAnswer;
    (void)play(e, m_core.LoadText(1389) + QStringLiteral(": ") + chosen->text());
}

// Runs at construction and when the selection changes. A cadence learnt while its line stays
// selected therefore appears only after the line is chosen anew.
void frmSimLines::followLearntCadence()
{
    const int n = cboLine->currentData().toInt();
    if (n < 0 || n >= kLines)
        return;
    // Zero is taken to mean that nothing has been learnt yet.
    const std::int32_t learnt = m_core.lineTable.line[n].ringInterval[0];
    if (learnt == 0) {
        // The line's first call teaches it the cadence, and only a call that
        // rings seven times does.
        spnRings->setValue(kCalibrationRings);
        spnInterval->setValue(kUncalibratedRingIntervalMs);
        return;
    }
    // The learnt interval is the deadline of the pickup timer: rings that came
    // that far apart would land on it and be taken for a pickup. The gap that
    // was measured is what the line's far end rings with.
    spnRings->setValue(kRings);
    // A learnt 6100 ms gives a gap of 6000 ms.
    const std::int32_t gap = learnt - kLearntMarginMs;
    // setValue() would pull a gap outside the range to the nearest limit, a cadence that nobody
    // measured. Such a gap is passed over and the interval keeps its former value.
    if (gap >= spnInterval->minimum() && gap <= spnInterval->maximum())
        spnInterval->setValue(gap);
}
