/*
 * Drives a DialogModel through keys, clicks and list calls with no window open, and checks focus,
 * selection, result and the messages its procedure receives. The procedure is a plain function, so
 * it shares its log and its answer to the init message with the tests through two globals, which
 * the fixture resets before each test. A test calls init() first, since that fills the list and
 * sets the focus, and then sends input and reads the model or the log. The last tests cover the
 * conversion of dialog units to pixels and opening a real dialog without a display.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/dialog.h"

namespace {

using namespace lv::os;

// The style of the controls that Tab stops at; the label is built without it.
constexpr uint32_t kChild = StyleChild | StyleVisible | StyleTabStop;

// Every message the procedure saw, as "init" or "command <id>:<notification>".
std::vector<std::string> seen;
// What the procedure answers to the init message: non-zero lets the model focus the first tab
// stop, zero leaves no control focused.
intptr_t initResult = 1;

intptr_t recordingProcedure(ControlSurface& dialog, uint32_t message, uint64_t wParam, int64_t) {
    if (message == MsgInitDialog) {
        seen.push_back("init");
        // Twenty rows give valid indices 0 to 19, which the End key and past-the-end checks rely
        // on. They are added before row 0 is selected, because a selection past the last row is
        // ignored.
        for (int i = 0; i < 20; ++i) {
            dialog.addListString(30, "line " + std::to_string(i));
        }
        dialog.setCurrentSelection(30, 0);
        return initResult;
    }
    if (message == MsgCommand) {
        // The low 16 bits hold the control's id and the bits above them the notification: 0x1001E
        // is logged as "command 30:1".
        const uint32_t id = wParam & 0xFFFFu;
        seen.push_back("command " + std::to_string(id) + ":" + std::to_string(wParam >> 16));
        if (id == IdOk || id == IdCancel) {
            // OK ends the dialog with 1 and Cancel with 0, so result() shows which command
            // arrived.
            dialog.endDialog(id == IdOk ? 1 : 0);
        }
    }
    return 0;
}

DialogTemplate makeTemplate() {
    DialogTemplate t;
    t.width = 200;
    t.height = 100;
    // The order matters: Tab follows it, and a test reaches the list as controls()[4].
    t.controls = {
        {10, ControlKind::Static, "label", StyleChild | StyleVisible, 0, 0, 40, 8},
        {IdOk, ControlKind::Button, "OK", kChild | ButtonDefPush, 140, 70, 50, 12},
        {IdCancel, ControlKind::Button, "Cancel", kChild | ButtonPush, 140, 85, 50, 12},
        {20, ControlKind::Button, "Check", kChild | ButtonAutoCheckBox, 140, 6, 50, 12},
        {30, ControlKind::ListBox, "", kChild | ListNotify, 6, 10, 100, 80},
    };
    return t;
}

class DialogModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        initResult = 1;
    }
    // focusedIndex() is a position in the controls, not an id, and is negative when nothing has
    // the focus; that becomes -1 here.
    int32_t focusedId() const {
        return model.focusedIndex() < 0
                   ? -1
                   : model.controls()[static_cast<size_t>(model.focusedIndex())].def->id;
    }
    // Has to stay declared before the model, which is constructed from it; members are built in
    // declaration order.
    DialogTemplate dialogTemplate = makeTemplate();
    mutable DialogModel model{dialogTemplate, &recordingProcedure};
};

TEST_F(DialogModelTest, TabWalksTabStopsInTemplateOrderBothWays) {
    model.init();
    EXPECT_EQ(seen, std::vector<std::string>{"init"});
    std::vector<int32_t> forward;
    // Notes the focus before each Tab, so the fifth entry shows the wrap to OK and the last Tab
    // leaves Cancel focused.
    for (int i = 0; i < 5; ++i) {
        forward.push_back(focusedId());
        model.keyDown(KeyTab, false);
    }
    // The static text is skipped.
    EXPECT_EQ(forward, (std::vector<int32_t>{IdOk, IdCancel, 20, 30, IdOk}));
    model.keyDown(KeyTab, true);  // back from Cancel to OK, then wrap to the list
    EXPECT_EQ(focusedId(), IdOk);
    model.keyDown(KeyTab, true);
    EXPECT_EQ(focusedId(), 30);
}

TEST_F(DialogModelTest, InitReturningFalseSetsNoFocus) {
    initResult = 0;
    model.init();
    EXPECT_EQ(model.focusedIndex(), -1);
    model.keyDown(KeyReturn, false);  // Enter still reaches the default button
    EXPECT_EQ(model.result(), 1);
}

TEST_F(DialogModelTest, EnterPressesTheFocusedPushButtonElseTheDefault) {
    model.init();
    model.keyDown(KeyTab, false);  // Cancel
    model.keyDown(KeyReturn, false);
    EXPECT_TRUE(model.ended());
    EXPECT_EQ(model.result(), 0);

    // A fresh model, as the first has ended. The log is shared between them and is cleared for the
    // second.
    DialogModel other(dialogTemplate, &recordingProcedure);
    seen.clear();
    other.init();
    other.keyDown(KeyTab, false);
    other.keyDown(KeyTab, false);  // the check box
    other.keyDown(KeyReturn, false);
    EXPECT_EQ(other.result(), 1);
    EXPECT_EQ(seen.back(), "command 1:0");
}

TEST_F(DialogModelTest, EscapeAndTheCloseBoxSendCommandTwo) {
    model.init();
    model.keyDown(KeyEscape, false);
    EXPECT_EQ(seen.back(), "command 2:0");
    EXPECT_EQ(model.result(), 0);
    DialogModel other(dialogTemplate, &recordingProcedure);
    other.init();
    other.close();
    EXPECT_EQ(seen.back(), "command 2:0");
    EXPECT_TRUE(other.ended());
}

TEST_F(DialogModelTest, SpaceAndClickToggleTheCheckBoxAndNotify) {
    model.init();
    model.keyDown(KeyTab, false);
    model.keyDown(KeyTab, false);
    model.keyDown(KeySpace, false);
    // The procedure does nothing for id 20, so the model itself flips the box before or after
    // notifying.
    EXPECT_EQ(model.getCheck(20), Checked);
    model.click(20);
    EXPECT_EQ(model.getCheck(20), Unchecked);
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "command 20:0", "command 20:0"}));
    EXPECT_FALSE(model.ended());
}

TEST_F(DialogModelTest, ArrowKeysMoveTheListSelectionWithinItsEnds) {
    model.init();
    model.setVisibleRows(5);
    // Three Tabs lead from OK over Cancel and the check box to the list.
    for (int i = 0; i < 3; ++i) {
        model.keyDown(KeyTab, false);
    }
    ASSERT_EQ(focusedId(), 30);
    model.keyDown(KeyUp, false);  // already at the top: no change, no notification
    EXPECT_EQ(model.currentSelection(30), 0);
    model.keyDown(KeyDown, false);
    model.keyDown(KeyDown, false);
    EXPECT_EQ(model.currentSelection(30), 2);
    model.keyDown(KeyNext, false);  // a page is the visible rows less one
    EXPECT_EQ(model.currentSelection(30), 6);
    model.keyDown(KeyEnd, false);
    EXPECT_EQ(model.currentSelection(30), 19);
    model.keyDown(KeyDown, false);
    EXPECT_EQ(model.currentSelection(30), 19);
    model.keyDown(KeyHome, false);
    EXPECT_EQ(model.currentSelection(30), 0);
    // The five changes are Down, Down, Next, End and Home. Up on row 0 and Down on row 19 leave
    // the selection alone and send nothing.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "command 30:1"), 5);
    // The renderer is asked to bring the new selection into view.
    EXPECT_TRUE(model.controls()[4].scrollToSelection);
}

TEST_F(DialogModelTest, ArrowKeysDoNothingWhenTheListHasNoFocus) {
    model.init();
    model.keyDown(KeyDown, false);
    EXPECT_EQ(model.currentSelection(30), 0);
}

TEST_F(DialogModelTest, MouseOnAListItemSelectsItAndDoubleClickNotifies) {
    model.init();
    model.clickListItem(30, 7, false);
    EXPECT_EQ(model.currentSelection(30), 7);
    EXPECT_EQ(focusedId(), 30);
    model.clickListItem(30, 7, true);
    // The double click lands on the row already selected, so it adds its own notification 2 and no
    // second 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "command 30:1", "command 30:2"}));
    model.clickListItem(30, 99, false);  // past the end: ignored
    EXPECT_EQ(model.currentSelection(30), 7);
}

TEST_F(DialogModelTest, ListOperationsRefuseWhatIsNotThere) {
    model.init();
    EXPECT_EQ(model.addListString(IdOk, "not a list"), -1);
    model.setCurrentSelection(30, 20);  // one past the end
    // An index past the end keeps the old selection, whereas -1 clears it. Asking an unknown id
    // also gives -1.
    EXPECT_EQ(model.currentSelection(30), 0);
    model.setCurrentSelection(30, -1);
    EXPECT_EQ(model.currentSelection(30), -1);
    EXPECT_EQ(model.currentSelection(999), -1);
}

TEST_F(DialogModelTest, NothingReachesTheProcedureAfterTheDialogEnded) {
    model.init();
    model.keyDown(KeyReturn, false);
    const size_t count = seen.size();
    model.keyDown(KeyEscape, false);
    model.click(20);
    model.close();
    EXPECT_EQ(seen.size(), count);
    // Still the 1 from OK: the later Escape and close() would have made it 0 had they reached the
    // procedure.
    EXPECT_EQ(model.result(), 1);
}

// Right and bottom come from the far edge in dialog units, not from a rounded size added to the
// near edge. The bottom is 70 + 12 = 82, which gives 133; rounding the height alone (12 * 13 / 8 =
// 19.5, so 20) and adding it to 114 would give 134. Controls that share an edge therefore meet on
// the same pixel.
TEST(DialogUnits, EdgesMapOnTheirOwnAndRoundToNearest) {
    const BaseUnits base{7, 13};
    const Rect r = dialogUnitsToPixels(113, 70, 52, 12, base);
    EXPECT_EQ(r.left, 198);    // 113 * 7 / 4 = 197.75
    EXPECT_EQ(r.top, 114);     // 70 * 13 / 8 = 113.75
    EXPECT_EQ(r.right, 289);   // 165 * 7 / 4 = 288.75
    EXPECT_EQ(r.bottom, 133);  // 82 * 13 / 8 = 133.25
    const Rect whole = dialogUnitsToPixels(0, 0, 171, 105, base);
    EXPECT_EQ(whole.width(), 299);
    EXPECT_EQ(whole.height(), 171);
}

// With no display the dialog cannot open: -1, and its procedure never runs.
TEST(DialogBox, WithoutADisplayReturnsMinusOne) {
    const char* x11 = std::getenv("DISPLAY");
    // Copied before unsetenv, which may invalidate the pointer getenv returned.
    const std::string savedDisplay = x11 != nullptr ? x11 : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    seen.clear();
    const DialogTemplate t = makeTemplate();
    EXPECT_EQ(dialogBox(t, &recordingProcedure), -1);
    EXPECT_TRUE(seen.empty());
    // Nor does a window open there.
    const auto procedure = [](Window*, uint32_t, uint64_t, int64_t) -> intptr_t { return 0; };
    // Registering a class must work even without a display, so the null below comes from opening
    // the window and not from an unknown class name.
    ASSERT_TRUE(registerClass({"no-display", procedure}));
    EXPECT_EQ(createWindow("no-display", "x", StyleCaption, 0, 0, 100, 100), nullptr);
    unregisterClass("no-display");
    quit();
    // An unset and an empty DISPLAY are both saved as an empty string, and both stay unset
    // afterwards.
    if (!savedDisplay.empty()) {
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    }
}

}  // namespace
