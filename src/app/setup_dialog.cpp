/*
 * Fills the start-up dialog and, on OK, copies the choices into the settings. setupDialogProcedure
 * passes the system's display and the global demoSettings to handleSetupDialog, which takes both
 * as parameters and so works with other displays and settings too. The init message has to come
 * first, since it fills modeTable, which acceptDialog later indexes with the selected line. OK
 * ends the dialog with 1 and Cancel with 0, the value on which main leaves before making a window.
 */
#include "app/setup_dialog.h"

#include <cstdio>

using namespace lv::os;

// Entry i belongs to line i of the mode list. Whatever adds, drops or reorders one must do the
// same to the other, or OK stores a different mode from the one selected.
ModeTable modeTable;

namespace {

constexpr uint32_t kChildStyle = StyleChild | StyleVisible | StyleTabStop;

void initDialog(ControlSurface& dialog, const DisplayQuery& display) {
    dialog.setCheck(kIdWindowed, Unchecked);
    dialog.setCheck(kIdMusic, Checked);

    // Starting from zero lets the dialog be initialised again without keeping entries from an
    // earlier run.
    modeTable.count = 0;
    DisplayMode mode;
    // index counts the modes the display reports, count just the 32-bit ones kept. If mode 0 has
    // 16 bits and mode 1 has 32, mode 1 lands in entry 0. The loop ends when the table is full or
    // the display has no further mode.
    for (int32_t index = 0; modeTable.count < kMaxModes && display.mode(index, mode); ++index) {
        if (mode.bitsPerPixel != 32) {
            continue;
        }
        modeTable.modes[static_cast<size_t>(modeTable.count)] =
            ModeEntry{mode.width, mode.height, mode.refreshRate};
        ++modeTable.count;
        char line[32];
        // The length limit cuts an overlong line instead of overrunning the buffer. A usual line
        // such as "1920x1080 (60 Hz)" takes 17 characters.
        std::snprintf(line, sizeof(line), "%dx%d (%d Hz)", mode.width, mode.height,
                      mode.refreshRate);
        dialog.addListString(kIdModeList, line);
    }

    // The first line is the fallback when no entry has the desktop's size. Among several refresh
    // rates at that size the first one listed is chosen, because the search stops there.
    dialog.setCurrentSelection(kIdModeList, 0);
    const Size desktop = display.desktop();
    for (int32_t i = 0; i < modeTable.count; ++i) {
        const ModeEntry& entry = modeTable.modes[static_cast<size_t>(i)];
        if (entry.width == desktop.width && entry.height == desktop.height) {
            dialog.setCurrentSelection(kIdModeList, i);
            break;
        }
    }
}

void acceptDialog(ControlSurface& dialog, DemoSettings& settings) {
    const int32_t selected = dialog.currentSelection(kIdModeList);
    // With no 32-bit mode there is no line to read; the size stays at the defaults.
    if (selected >= 0 && selected < modeTable.count) {
        const ModeEntry& entry = modeTable.modes[static_cast<size_t>(selected)];
        settings.width = entry.width;
        settings.height = entry.height;
        settings.refreshRate = entry.refreshRate;
    }
    // The box asks for a window while the setting means full screen, so the sense is turned round:
    // unchecked gives true.
    settings.fullscreen = dialog.getCheck(kIdWindowed) == Unchecked;
    settings.music = dialog.getCheck(kIdMusic) != Unchecked;
    // The settings are complete before the dialog ends, as main goes on to create the window from
    // them.
    dialog.endDialog(1);
}

}  // namespace

bool SystemDisplayQuery::mode(int32_t index, DisplayMode& mode) const {
    return enumDisplayMode(index, mode);
}

Size SystemDisplayQuery::desktop() const {
    return desktopSize();
}

const DialogTemplate& setupDialogTemplate() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid while the dialog is open.
    static const DialogTemplate dialog{
        StyleCaption | StyleSysMenu | DialogModalFrame | DialogCenter | DialogSetFont |
            DialogFixedSys,
        0,
        0,
        0,
        171,
        105,
        "Lumenvale - quorvell 2oo9",
        DialogFont{"MS Shell Dlg", 8, 400, false, 1},
        {
            {IdOk, ControlKind::Button, "OK", kChildStyle | ButtonDefPush, 113, 70, 52, 12},
            {IdCancel, ControlKind::Button, "Cancel", kChildStyle | ButtonPush, 113, 85, 52, 12},
            {kIdWindowed, ControlKind::Button, "Windowed",
             kChildStyle | ButtonAutoCheckBox | ButtonFlat, 114, 6, 51, 16},
            {kIdModeList, ControlKind::ListBox, "",
             kChildStyle | ListNotify | ListNoIntegralHeight | StyleVScroll | StyleBorder, 6, 6, 98,
             91},
            {kIdMusic, ControlKind::Button, "Music", kChildStyle | ButtonAutoCheckBox | ButtonFlat,
             114, 20, 51, 16},
        },
    };
    return dialog;
}

// Returns 1 for the init message and 0 for everything else, including the buttons it handles. The
// dialog's own result goes through endDialog instead.
intptr_t handleSetupDialog(ControlSurface& dialog, const DisplayQuery& display,
                           DemoSettings& settings, uint32_t message, uint64_t wParam) {
    if (message == MsgInitDialog) {
        initDialog(dialog, display);
        return 1;
    }
    if (message == MsgCommand) {
        // Only the control id counts; the notification code is not looked at.
        switch (wParam & 0xFFFFu) {
            case IdOk:
                acceptDialog(dialog, settings);
                break;
            case IdCancel:
                // The settings are left untouched on this path.
                dialog.endDialog(0);
                break;
            default:
                break;
        }
    }
    return 0;
}

intptr_t setupDialogProcedure(ControlSurface& dialog, uint32_t message, uint64_t wParam,
                              int64_t /*lParam*/) {
    static const SystemDisplayQuery display;
    return handleSetupDialog(dialog, display, demoSettings, message, wParam);
}
