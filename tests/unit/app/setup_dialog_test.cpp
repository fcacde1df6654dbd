/*
 * Drives the set-up dialog's message handler without a real window or display. A fake dialog
 * records what the handler writes and a fake display feeds it modes, while the fixture sends the
 * init message and then commands, and compares the resulting settings, list lines and end value.
 * Init has to come first, because it fills the list and the shared modeTable that OK reads back by
 * line. Later tests run the same handler inside DialogModel with key presses, and the last one
 * checks the template's geometry and styles.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/setup_dialog.h"
#include "platform/os/dialog.h"

namespace {

using lv::os::DisplayMode;

// Records what the procedure does to its dialog.
class FakeDialog : public lv::os::ControlSurface {
public:
    void setCheck(int32_t id, int32_t state) override { checks[id] = state; }
    // A check that was never set reads as -99, which keeps it apart from one the handler has
    // written.
    int32_t getCheck(int32_t id) const override {
        const auto it = checks.find(id);
        return it != checks.end() ? it->second : -99;
    }
    // Gives the index of the new line, as a real list does: the first string added to a control
    // returns 0.
    int32_t addListString(int32_t id, const std::string& text) override {
        lists[id].push_back(text);
        return static_cast<int32_t>(lists[id].size()) - 1;
    }
    // Keeps the whole sequence of calls besides the final value, so a test can see the order in
    // which lines were selected.
    void setCurrentSelection(int32_t id, int32_t index) override {
        selectionCalls.push_back(index);
        selection[id] = index;
    }
    int32_t currentSelection(int32_t id) const override {
        const auto it = selection.find(id);
        return it != selection.end() ? it->second : -1;
    }
    // Counts the calls, so that ending the dialog twice differs from ending it once; the result
    // stays -99 until the first call.
    void endDialog(intptr_t value) override {
        ++ends;
        result = value;
    }

    std::map<int32_t, int32_t> checks;
    std::map<int32_t, std::vector<std::string>> lists;
    std::map<int32_t, int32_t> selection;
    std::vector<int32_t> selectionCalls;
    int ends = 0;
    intptr_t result = -99;
};

// Serves the modes by index. The first index past the end returns false and leaves the output
// untouched, which is how enumeration learns to stop. The counter is mutable because the query is
// const.
class FakeDisplay : public DisplayQuery {
public:
    bool mode(int32_t index, DisplayMode& out) const override {
        ++calls;
        if (index < 0 || index >= static_cast<int32_t>(modes.size())) {
            return false;
        }
        out = modes[static_cast<size_t>(index)];
        return true;
    }
    lv::os::Size desktop() const override { return desktopSize; }

    std::vector<DisplayMode> modes;
    lv::os::Size desktopSize{1280, 1024};
    mutable int calls = 0;
};

// Packs a command's wParam: the control id in the low 16 bits and the notification code above it,
// so a notification of 7 adds 0x70000. An id has to fit in 16 bits, or it would run into the code.
constexpr uint64_t command(int32_t id, uint32_t notification = 0) {
    return (uint64_t{notification} << 16) | static_cast<uint32_t>(id);
}

// Dialog, display and settings are new for each test, but modeTable lives outside the fixture, so
// tests that read it call init() first.
class SetupDialog : public ::testing::Test {
protected:
    intptr_t init() {
        return handleSetupDialog(dialog, display, settings, lv::os::MsgInitDialog, 0);
    }
    // Commands return 0 even when they end the dialog; the outcome is read from the dialog's
    // recorded result instead.
    void send(uint64_t wParam) {
        EXPECT_EQ(handleSetupDialog(dialog, display, settings, lv::os::MsgCommand, wParam), 0);
    }

    FakeDialog dialog;
    FakeDisplay display;
    DemoSettings settings;
};

TEST_F(SetupDialog, InitListsOnly32BitModesInEnumerationOrder) {
    display.modes = {{640, 480, 16, 60},  {1024, 768, 32, 60},  {1024, 768, 32, 75},
                     {800, 600, 8, 60},   {1280, 1024, 32, 60}, {1920, 1080, 24, 60},
                     {1600, 1200, 32, 85}};
    EXPECT_EQ(init(), 1);  // the system sets the focus
    EXPECT_EQ(dialog.checks[kIdWindowed], lv::os::Unchecked);
    EXPECT_EQ(dialog.checks[kIdMusic], lv::os::Checked);
    const std::vector<std::string> expected = {"1024x768 (60 Hz)", "1024x768 (75 Hz)",
                                               "1280x1024 (60 Hz)", "1600x1200 (85 Hz)"};
    EXPECT_EQ(dialog.lists[kIdModeList], expected);
    ASSERT_EQ(modeTable.count, 4);
    EXPECT_EQ(modeTable.modes[1].refreshRate, 75);
    EXPECT_EQ(modeTable.modes[3].width, 1600);
    // Enumeration ran to the first failing mode number.
    EXPECT_EQ(display.calls, 8);
}

TEST_F(SetupDialog, PreselectsTheFirstModeOfTheDesktopSizeElseItemZero) {
    display.modes = {
        {1024, 768, 32, 60}, {1280, 1024, 32, 60}, {1280, 1024, 32, 75}, {1280, 1024, 32, 85}};
    init();
    EXPECT_EQ(dialog.selection[kIdModeList], 1);
    EXPECT_EQ(dialog.selectionCalls.front(), 0);  // item 0 first, then the match

    // A new dialog holds no earlier selection, so the 0 found below must come from this second
    // init.
    FakeDialog other;
    display.desktopSize = {3840, 2160};
    handleSetupDialog(other, display, settings, lv::os::MsgInitDialog, 0);
    EXPECT_EQ(other.selection[kIdModeList], 0);
}

// The last mode kept is i = 1023, whose width is 640 + 1023 = 1663; the remaining 76 are left out.
TEST_F(SetupDialog, StopsAt1024Modes) {
    for (int i = 0; i < 1100; ++i) {
        display.modes.push_back({640 + i, 480, 32, 60});
    }
    init();
    EXPECT_EQ(modeTable.count, kMaxModes);
    EXPECT_EQ(dialog.lists[kIdModeList].size(), static_cast<size_t>(kMaxModes));
    EXPECT_EQ(dialog.lists[kIdModeList].back(), "1663x480 (60 Hz)");
}

TEST_F(SetupDialog, OkCopiesTheSelectedLinesOwnModeAndTheChecks) {
    display.modes = {{1024, 768, 32, 60}, {1024, 768, 32, 75}, {1280, 1024, 32, 60}};
    init();
    dialog.selection[kIdModeList] = 1;  // "1024x768 (75 Hz)"
    send(command(lv::os::IdOk));
    EXPECT_EQ(dialog.ends, 1);
    EXPECT_EQ(dialog.result, 1);
    EXPECT_EQ(settings.width, 1024);
    EXPECT_EQ(settings.height, 768);
    EXPECT_EQ(settings.refreshRate, 75);
    EXPECT_TRUE(settings.fullscreen);  // "Windowed" starts unchecked
    EXPECT_TRUE(settings.music);
}

TEST_F(SetupDialog, OkWithWindowedCheckedAndMusicOff) {
    display.modes = {{1280, 1024, 32, 60}};
    init();
    // Set after init(), which writes both checks itself and would overwrite earlier values.
    dialog.checks[kIdWindowed] = lv::os::Checked;
    dialog.checks[kIdMusic] = lv::os::Unchecked;
    // The notification code in the high word is not looked at.
    send(command(lv::os::IdOk, 7));
    EXPECT_EQ(dialog.result, 1);
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_FALSE(settings.music);
    EXPECT_EQ(settings.width, 1280);
}

// Without a selected line the size and rate stay as they were, yet the checks are still copied:
// fullscreen goes from its default false to true.
TEST_F(SetupDialog, OkWithNoModeKeepsTheDefaultSize) {
    display.modes = {{1024, 768, 16, 60}};  // nothing at 32 bits
    init();
    EXPECT_TRUE(dialog.lists[kIdModeList].empty());
    dialog.selection[kIdModeList] = -1;  // an empty list has no selection
    send(command(lv::os::IdOk));
    EXPECT_EQ(dialog.result, 1);
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.height, 600);
    EXPECT_EQ(settings.refreshRate, 0);
    EXPECT_TRUE(settings.fullscreen);
}

TEST_F(SetupDialog, CancelLeavesTheSettingsAlone) {
    display.modes = {{1024, 768, 32, 60}};
    init();
    // Assigned after init() with values unlike both the defaults and the listed mode, so a copy
    // made on Cancel would show.
    settings = DemoSettings{321, 123, 50, false, false};
    send(command(lv::os::IdCancel));
    EXPECT_EQ(dialog.ends, 1);
    EXPECT_EQ(dialog.result, 0);
    EXPECT_EQ(settings.width, 321);
    EXPECT_EQ(settings.height, 123);
    EXPECT_EQ(settings.refreshRate, 50);
    EXPECT_FALSE(settings.music);
}

// The width stays 800 although a 1024 wide mode is listed, because choosing a line changes no
// setting before OK.
TEST_F(SetupDialog, OtherControlsAreIgnored) {
    display.modes = {{1024, 768, 32, 60}};
    init();
    send(command(kIdModeList, lv::os::ListDoubleClick));
    send(command(kIdWindowed));
    send(command(kIdMusic));
    EXPECT_EQ(dialog.ends, 0);
    EXPECT_EQ(settings.width, 800);
    // Messages besides init are reported as not handled.
    EXPECT_EQ(handleSetupDialog(dialog, display, settings, lv::os::MsgKeyDown, 0), 0);
}

// Template 101 as the dialog model runs it: the same ids, the tab order of the template.
FakeDisplay* modelDisplay = nullptr;
// modelProcedure has no parameter for the fixture's objects and reaches them through these two
// pointers. They must be set before model.init(), and set again in each test that uses the model,
// since the fixture's members end with their test.
DemoSettings* modelSettings = nullptr;
intptr_t modelProcedure(lv::os::ControlSurface& dialog, uint32_t message, uint64_t wParam,
                        int64_t) {
    return handleSetupDialog(dialog, *modelDisplay, *modelSettings, message, wParam);
}

TEST_F(SetupDialog, Template101RunsInTheDialogModel) {
    display.modes = {{1024, 768, 32, 60}, {1280, 1024, 32, 60}, {1280, 1024, 32, 75}};
    modelDisplay = &display;
    modelSettings = &settings;
    lv::os::DialogModel model(setupDialogTemplate(), &modelProcedure);
    model.init();
    EXPECT_EQ(model.currentSelection(kIdModeList), 1);
    // Focus starts on OK; Tab walks OK, Cancel, Windowed, the list, Music.
    const std::vector<int32_t> order = {lv::os::IdOk, lv::os::IdCancel, kIdWindowed,
                                        kIdModeList,  kIdMusic,         lv::os::IdOk};
    // The sixth entry is OK again, which checks that Tab wraps round; the Tab sent after that
    // check leaves the focus on Cancel.
    for (int32_t id : order) {
        EXPECT_EQ(model.controls()[static_cast<size_t>(model.focusedIndex())].def->id, id);
        model.keyDown(lv::os::KeyTab, false);
    }
    // Focus is on Cancel now: Windowed on, one line down in the list, then Enter presses the
    // default button (OK) because the focus is on no push button.
    model.keyDown(lv::os::KeyTab, false);
    // Windowed starts unchecked, so Space turns it on and fullscreen must come out false.
    model.keyDown(lv::os::KeySpace, false);
    model.keyDown(lv::os::KeyTab, false);
    model.keyDown(lv::os::KeyDown, false);
    model.keyDown(lv::os::KeyReturn, false);
    ASSERT_TRUE(model.ended());
    EXPECT_EQ(model.result(), 1);
    EXPECT_EQ(settings.refreshRate, 75);
    EXPECT_FALSE(settings.fullscreen);
}

TEST_F(SetupDialog, Template101EscapeCancels) {
    display.modes = {{1024, 768, 32, 60}};
    modelDisplay = &display;
    modelSettings = &settings;
    lv::os::DialogModel model(setupDialogTemplate(), &modelProcedure);
    model.init();
    model.keyDown(lv::os::KeyEscape, false);
    ASSERT_TRUE(model.ended());
    EXPECT_EQ(model.result(), 0);
    EXPECT_EQ(settings.width, 800);
}

// Converts the template to pixels with base units of 7 by 13. A horizontal dialog unit is a
// quarter of the base width, so 171 units come to about 299 pixels.
TEST(SetupDialogTemplate, ControlsFitTheDialogAndOnlyTheCheckBoxesOverlap) {
    const lv::os::DialogTemplate& dialog = setupDialogTemplate();
    EXPECT_EQ(dialog.style, 0x00C808C8u);
    EXPECT_EQ(dialog.width, 171);
    EXPECT_EQ(dialog.height, 105);
    EXPECT_EQ(dialog.title, "Lumenvale - quorvell 2oo9");
    EXPECT_EQ(dialog.font.face, "MS Shell Dlg");
    EXPECT_EQ(dialog.font.pointSize, 8);
    ASSERT_EQ(dialog.controls.size(), 5u);
    const lv::os::BaseUnits base{7, 13};
    const lv::os::Rect client =
        lv::os::dialogUnitsToPixels(0, 0, dialog.width, dialog.height, base);
    std::vector<lv::os::Rect> rects;
    for (const lv::os::DialogControl& c : dialog.controls) {
        rects.push_back(lv::os::dialogUnitsToPixels(c.x, c.y, c.width, c.height, base));
        const lv::os::Rect& r = rects.back();
        EXPECT_GE(r.left, 0) << c.id;
        EXPECT_GE(r.top, 0) << c.id;
        EXPECT_LE(r.right, client.right) << c.id;
        EXPECT_LE(r.bottom, client.bottom) << c.id;
        EXPECT_NE(c.style & lv::os::StyleTabStop, 0u) << c.id;
    }
    // Each pair is compared once, with i before j, so the check box exception matches only while
    // Windowed precedes Music in the template. Edges that merely meet count as apart.
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const bool apart = rects[i].right <= rects[j].left || rects[j].right <= rects[i].left ||
                               rects[i].bottom <= rects[j].top || rects[j].bottom <= rects[i].top;
            // The template's two check boxes share 2 units of height; nothing else touches.
            const bool checkBoxes =
                dialog.controls[i].id == kIdWindowed && dialog.controls[j].id == kIdMusic;
            // An equality works both ways: the two check boxes have to overlap, and every other
            // pair has to be apart.
            EXPECT_EQ(apart, !checkBoxes)
                << dialog.controls[i].id << " and " << dialog.controls[j].id;
        }
    }
    // The list is not sorted, so lines stay in enumeration order.
    EXPECT_EQ(dialog.controls[3].style & lv::os::ListSort, 0u);
    // The button type is a value held in the masked bits, not a single flag, so it is masked out
    // and compared whole.
    EXPECT_EQ(dialog.controls[0].style & lv::os::ButtonTypeMask, lv::os::ButtonDefPush);
}

}  // namespace
