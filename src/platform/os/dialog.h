// platform/os: modal dialogs from a template, rendered with Dear ImGui in an SDL window of
// their own.
//
// Supports:
//  - a template: title, style, size in dialog units, font, controls (push buttons, auto check
//    boxes, list boxes, static text) with id, kind, text, style and rectangle in dialog units;
//  - dialog units laid out from the font's base units, as the show's window system does:
//    x pixels = x units * average character width / 4, y pixels = y units * line height / 8;
//  - a dialog procedure receiving MsgInitDialog and MsgCommand (low word of wParam = control id,
//    high word = notification);
//  - the control operations of ControlSurface;
//  - keyboard: Tab / Shift+Tab move the focus in template order over tab-stop controls; Enter
//    presses the focused push button, otherwise the default push button; Escape and the close
//    box send command 2; Space presses the focused button or toggles the focused check box;
//    Up, Down, Page Up, Page Down, Home and End move the focused list's selection;
//  - mouse: buttons, check boxes and list items (double-click notifies), the list scrolls.
// The template's font face names what the show asked for; the text is drawn with ImGui's own
// built-in font, whose metrics give the base units. No file is read or written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/window.h"

namespace lv::os {

enum class ControlKind { Button, ListBox, Static };

// Control and dialog styles (the values of the show's design).
enum ControlStyle : uint32_t {
    ButtonPush = 0x0000,
    ButtonDefPush = 0x0001,
    ButtonAutoCheckBox = 0x0003,
    ButtonTypeMask = 0x000F,
    ButtonFlat = 0x8000,
    ListNotify = 0x0001,
    ListSort = 0x0002,
    ListNoIntegralHeight = 0x0100,
};
enum DialogStyle : uint32_t {
    DialogFixedSys = 0x0008,
    DialogSetFont = 0x0040,
    DialogModalFrame = 0x0080,
    DialogCenter = 0x0800,
};

enum CommandId : int32_t { IdOk = 1, IdCancel = 2 };
// Notification codes in the high word of a command's wParam.
enum Notification : uint32_t {
    ButtonClicked = 0,
    ListSelectionChange = 1,
    ListDoubleClick = 2,
};
enum CheckState : int32_t { Unchecked = 0, Checked = 1 };

struct DialogControl {
    int32_t id = 0;
    ControlKind kind = ControlKind::Button;
    std::string text;
    uint32_t style = 0;  // ControlStyle | WindowStyle bits
    int16_t x = 0;       // dialog units
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
};

struct DialogFont {
    std::string face;
    int32_t pointSize = 8;  // points
    int32_t weight = 400;
    bool italic = false;
    int32_t charset = 1;
};

struct DialogTemplate {
    uint32_t style = 0;  // DialogStyle | WindowStyle bits
    uint32_t exStyle = 0;
    int16_t x = 0;  // dialog units
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    std::string title;
    DialogFont font;
    std::vector<DialogControl> controls;  // template order = tab order
};

// Pixels per four horizontal and per eight vertical dialog units.
struct BaseUnits {
    int32_t x = 6;   // average character width, pixels
    int32_t y = 13;  // line height, pixels
};
// A control's rectangle in client pixels (rounded as the show's window system rounds).
Rect dialogUnitsToPixels(int32_t x, int32_t y, int32_t width, int32_t height, BaseUnits base);

// The operations a dialog procedure performs on its dialog.
class ControlSurface {
public:
    virtual ~ControlSurface() = default;
    virtual void setCheck(int32_t controlId, int32_t state) = 0;
    virtual int32_t getCheck(int32_t controlId) const = 0;
    // Appends to the list; returns the new item's index, or -1 when there is no such list.
    virtual int32_t addListString(int32_t controlId, const std::string& text) = 0;
    // -1 clears the selection; an index past the end is refused.
    virtual void setCurrentSelection(int32_t controlId, int32_t index) = 0;
    // -1 when nothing is selected.
    virtual int32_t currentSelection(int32_t controlId) const = 0;
    virtual void endDialog(intptr_t result) = 0;
};

using DialogProcedure = intptr_t (*)(ControlSurface& dialog, uint32_t message, uint64_t wParam,
                                     int64_t lParam);

// The dialog's state and keyboard behaviour, apart from how it is drawn.
class DialogModel : public ControlSurface {
public:
    struct Control {
        const DialogControl* def = nullptr;
        int32_t check = Unchecked;
        std::vector<std::string> items;
        int32_t selection = -1;
        bool scrollToSelection = false;  // the renderer brings the selection into view
    };

    DialogModel(const DialogTemplate& dialogTemplate, DialogProcedure procedure);

    // Sends MsgInitDialog; when the procedure returns non-zero, focuses the first tab stop.
    void init();
    // A key press (virtual key code); `shift` reverses Tab.
    void keyDown(uint32_t key, bool shift);
    // A mouse press on a button or check box.
    void click(int32_t controlId);
    void clickListItem(int32_t controlId, int32_t index, bool doubleClick);
    // The close box.
    void close();
    // Rows the renderer shows of a list, for Page Up / Page Down.
    void setVisibleRows(int32_t rows) { visibleRows_ = rows > 0 ? rows : 1; }

    bool ended() const { return ended_; }
    intptr_t result() const { return result_; }
    int32_t focusedIndex() const { return focus_; }  // index into controls(); -1 = none
    std::vector<Control>& controls() { return controls_; }
    const DialogTemplate& dialogTemplate() const { return template_; }

    void setCheck(int32_t controlId, int32_t state) override;
    int32_t getCheck(int32_t controlId) const override;
    int32_t addListString(int32_t controlId, const std::string& text) override;
    void setCurrentSelection(int32_t controlId, int32_t index) override;
    int32_t currentSelection(int32_t controlId) const override;
    void endDialog(intptr_t result) override;

private:
    Control* find(int32_t controlId);
    const Control* find(int32_t controlId) const;
    void command(int32_t controlId, uint32_t notification);
    void moveFocus(int step);
    void moveSelection(Control& list, int32_t to);
    int32_t defaultButtonId() const;

    const DialogTemplate& template_;
    DialogProcedure procedure_;
    std::vector<Control> controls_;
    int32_t focus_ = -1;
    int32_t visibleRows_ = 1;
    bool ended_ = false;
    intptr_t result_ = 0;
};

// Runs the dialog modally in its own window and returns the value given to endDialog; -1 when
// the dialog cannot be created (no display, no GL).
intptr_t dialogBox(const DialogTemplate& dialogTemplate, DialogProcedure procedure);

}  // namespace lv::os
