// The setup dialog (template 101): display mode, windowed or full screen, music on or off.
#pragma once

#include <array>
#include <cstdint>

#include "core/demo_settings.h"
#include "platform/os/dialog.h"

constexpr int32_t kSetupDialogId = 101;
constexpr int32_t kIdWindowed = 1004;
constexpr int32_t kIdModeList = 1003;
constexpr int32_t kIdMusic = 1005;
constexpr int32_t kMaxModes = 1024;

// One selectable display mode; entry i of the table is line i of the list.
struct ModeEntry {
    int32_t width = 0;        // pixels
    int32_t height = 0;       // pixels
    int32_t refreshRate = 0;  // Hz
};

// Filled once when the dialog opens.
struct ModeTable {
    std::array<ModeEntry, kMaxModes> modes{};
    int32_t count = 0;
};
extern ModeTable modeTable;

// Where the dialog learns the display's modes and the desktop size.
class DisplayQuery {
public:
    virtual ~DisplayQuery() = default;
    // Mode `index` of the primary display; false past the last one.
    virtual bool mode(int32_t index, lv::os::DisplayMode& mode) const = 0;
    virtual lv::os::Size desktop() const = 0;
};

// The primary display through platform/os.
class SystemDisplayQuery : public DisplayQuery {
public:
    bool mode(int32_t index, lv::os::DisplayMode& mode) const override;
    lv::os::Size desktop() const override;
};

const lv::os::DialogTemplate& setupDialogTemplate();

// The dialog procedure's work, with the display and the settings record given.
intptr_t handleSetupDialog(lv::os::ControlSurface& dialog, const DisplayQuery& display,
                           DemoSettings& settings, uint32_t message, uint64_t wParam);

// The procedure handed to dialogBox: the system's display, the process-wide demoSettings.
intptr_t setupDialogProcedure(lv::os::ControlSurface& dialog, uint32_t message, uint64_t wParam,
                              int64_t lParam);
