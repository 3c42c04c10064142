#pragma once

#include "base/LineTable.h"
#include "config/NoticeSetup.h"
#include "rules/BlockAction.h"

#include <QString>
#include <array>

struct Core;

// The setup dialog without its window: the load step that lists the line devices
// and publishes what the rest of the program reads from the dialog, and the save
// sequence. frmSetup shows these fields and forwards its buttons here.
//
// The dialog is "loaded" from Form_Load until cmdExit_Click or a completed save.
// While it is loaded, core.setup mirrors the device rows and the rings field; a
// read of core.txtRings() while it is not loaded runs Form_Load again (Install).
class SetupDialog {
public:
    explicit SetupDialog(Core& core) : m_core(core) {}

    // The controls' values. Check1 is the line selection of devices 0..3.
    struct Fields {
        std::array<bool, kLineCount> Check1{};
        std::array<bool, kLineCount> Check1Enabled{};
        std::array<QString, kLineCount> txtLine;
        QString txtRings;
        bool txtRingsEnabled = true;
        QString txtRingsToolTip; // why the field is held, while it is
        QString txtTime;
        QString txtSaveFile;
        int Option1 = 0; // interface language 0 English, 1 GB, 2 BIG5
        bool ChkPopCallId = false;
        bool ChkMinOnStart = false;
        // An XDG autostart entry exists and is switched on (SessionAutostart).
        bool ChkStartWithSession = false;
        BlockAction cboBlockAction = BlockAction::HangUp; // "Blocking"/"Action"
        NoticeFields notice;                              // "Notice"
    };
    enum class Field { None, txtTime, txtSaveFile };
    enum class SaveStatus {
        Saved,            // everything stored, Exit pressed
        TimeMissing,      // stopped after the four line choices
        FolderMissing,    // stopped after the line choices and the time limit
        FolderNotCreated, // as FolderMissing, the level that failed is in the message
    };

    // Makes core.hooks.LoadSetupDialog run Form_Load on this object, which must
    // live as long as the core.
    void Install();

    // The load step: device rows and media modes from lineGetDevCaps, then the
    // stored settings; publishes lineMediaMode, popCallerId, minimizeOnStart, the
    // rows and the rings field.
    void Form_Load();
    // Stores the settings in their fixed order, shows the closing message and
    // presses Exit. A refusal shows its message and leaves `focus` on the field.
    SaveStatus cmdSave_Click();
    // Closes without storing anything.
    void cmdExit_Click();

    bool isLoaded() const { return m_loaded; }
    Fields& fields() { return m_fields; }
    const Fields& fields() const { return m_fields; }
    // The user typed into the rings field: calls offered from now on use it.
    void setRings(const QString& text);
    Field focus() const { return m_focus; }

private:
    void ListLineDevices();
    void Unload();

    Core& m_core;
    Fields m_fields;
    Field m_focus = Field::None;
    // Devices 0..3 that ring on a clock of their own (LineDevCaps::ringCadenceMs),
    // as the last listing found them.
    std::array<bool, kLineCount> m_ownCadence{};
    // Voice devices 0..3 that cannot play while they record (no recording notice).
    std::array<bool, kLineCount> m_halfDuplex{};
    bool m_loaded = false;
};
