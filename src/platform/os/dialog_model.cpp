/*
 * Turns a dialog template into live state and drives it from keys and clicks, with no drawing. The
 * constructor makes one control entry per template entry; init() then lets the dialog procedure
 * fill them in through the ControlSurface operations. Later input changes focus, check or
 * selection first and then reaches the procedure synchronously through command(), so the procedure
 * reads the new state and may end the dialog before the call returns. Ending only sets a flag and
 * a result, after which further input is ignored.
 */
#include "platform/os/dialog.h"

#include <algorithm>

namespace lv::os {

namespace {

// Rounds n * num / den to the nearest integer, halves away from zero.
int32_t mulDiv(int32_t n, int32_t num, int32_t den) {
    // The product is taken in 64 bits so that it can't overflow. With den = 4, 5 * 6 = 30 gives
    // (30 + 2) / 4 = 8, and -30 gives -8, because division truncates toward zero.
    const int64_t product = int64_t{n} * num;
    const int64_t half = den / 2;
    return static_cast<int32_t>(product >= 0 ? (product + half) / den : (product - half) / den);
}

bool isTabStop(const DialogControl& control) {
    return (control.style & StyleTabStop) != 0 && control.kind != ControlKind::Static;
}

// The type is a number in the low four bits, not a set of flags: ButtonAutoCheckBox (3) contains
// the bit of ButtonDefPush (1), so compare the whole value. List styles reuse these bits, hence
// the kind tests in the callers.
uint32_t buttonType(const DialogControl& control) {
    return control.style & ButtonTypeMask;
}

bool isPushButton(const DialogControl& control) {
    return control.kind == ControlKind::Button &&
           (buttonType(control) == ButtonPush || buttonType(control) == ButtonDefPush);
}

bool isCheckBox(const DialogControl& control) {
    return control.kind == ControlKind::Button && buttonType(control) == ButtonAutoCheckBox;
}

}  // namespace

// With base.x = 6, a control at x = 5 of width 5 spans pixels 8 to 15, and a neighbour at x = 10
// starts at 15; rounding the width separately would end the first at 16.
Rect dialogUnitsToPixels(int32_t x, int32_t y, int32_t width, int32_t height, BaseUnits base) {
    // Each edge is mapped on its own, so neighbouring controls share their edges exactly.
    return Rect{mulDiv(x, base.x, 4), mulDiv(y, base.y, 8), mulDiv(x + width, base.x, 4),
                mulDiv(y + height, base.y, 8)};
}

DialogModel::DialogModel(const DialogTemplate& dialogTemplate, DialogProcedure procedure)
    : template_(dialogTemplate), procedure_(procedure) {
    controls_.reserve(template_.controls.size());
    for (const DialogControl& def : template_.controls) {
        Control control;
        // Points into the caller's template, which must outlive the model and keep its controls
        // vector unchanged.
        control.def = &def;
        controls_.push_back(control);
    }
}

void DialogModel::init() {
    // A zero return leaves the focus unset; without a procedure the first tab stop is focused.
    const intptr_t setFocus = procedure_ != nullptr ? procedure_(*this, MsgInitDialog, 0, 0) : 1;
    if (setFocus != 0 && focus_ < 0) {
        moveFocus(1);
    }
}

void DialogModel::keyDown(uint32_t key, bool shift) {
    if (ended_) {
        return;
    }
    Control* focused = focus_ >= 0 ? &controls_[static_cast<size_t>(focus_)] : nullptr;
    switch (key) {
        case KeyTab:
            moveFocus(shift ? -1 : 1);
            return;
        case KeyReturn:
            if (focused != nullptr && isPushButton(*focused->def)) {
                command(focused->def->id, ButtonClicked);
            } else {
                // Reached from a check box, a list or no focus at all.
                command(defaultButtonId(), ButtonClicked);
            }
            return;
        case KeyEscape:
            command(IdCancel, ButtonClicked);
            return;
        case KeySpace:
            if (focused != nullptr && focused->def->kind == ControlKind::Button) {
                click(focused->def->id);
            }
            return;
        default:
            break;
    }
    // An empty list must stop here, since moveSelection() clamps to 0..last and needs last >= 0.
    if (focused == nullptr || focused->def->kind != ControlKind::ListBox ||
        focused->items.empty()) {
        return;
    }
    const int32_t last = static_cast<int32_t>(focused->items.size()) - 1;
    const int32_t at = focused->selection;
    switch (key) {
        case KeyUp:
            moveSelection(*focused, at < 0 ? 0 : at - 1);
            return;
        case KeyDown:
            moveSelection(*focused, at + 1);
            return;
        case KeyPrior:
            // A page keeps one row in common: with 10 visible rows, Page Down goes from item 3 to
            // 12. The step is at least 1, so a one-row list still moves.
            moveSelection(*focused, at - (visibleRows_ - 1 > 0 ? visibleRows_ - 1 : 1));
            return;
        case KeyNext:
            moveSelection(*focused, at + (visibleRows_ - 1 > 0 ? visibleRows_ - 1 : 1));
            return;
        case KeyHome:
            moveSelection(*focused, 0);
            return;
        case KeyEnd:
            moveSelection(*focused, last);
            return;
        default:
            return;
    }
}

void DialogModel::click(int32_t controlId) {
    Control* control = find(controlId);
    if (ended_ || control == nullptr || control->def->kind != ControlKind::Button) {
        return;
    }
    focus_ = static_cast<int32_t>(control - controls_.data());
    if (isCheckBox(*control->def)) {
        // Toggled before the command, so that getCheck() in the procedure returns the new state.
        control->check = control->check == Checked ? Unchecked : Checked;
    }
    command(controlId, ButtonClicked);
}

void DialogModel::clickListItem(int32_t controlId, int32_t index, bool doubleClick) {
    Control* list = find(controlId);
    if (ended_ || list == nullptr || list->def->kind != ControlKind::ListBox) {
        return;
    }
    focus_ = static_cast<int32_t>(list - controls_.data());
    if (index >= 0 && index < static_cast<int32_t>(list->items.size()) &&
        index != list->selection) {
        list->selection = index;
        if ((list->def->style & ListNotify) != 0) {
            command(controlId, ListSelectionChange);
        }
    }
    // The selection notification above may have ended the dialog, so ended_ is tested again.
    if (doubleClick && (list->def->style & ListNotify) != 0 && !ended_) {
        command(controlId, ListDoubleClick);
    }
}

void DialogModel::close() {
    if (!ended_) {
        // Closing is only a request, as with Escape: the dialog stays open unless the procedure
        // calls endDialog().
        command(IdCancel, ButtonClicked);
    }
}

void DialogModel::setCheck(int32_t controlId, int32_t state) {
    if (Control* control = find(controlId)) {
        control->check = state;
    }
}

int32_t DialogModel::getCheck(int32_t controlId) const {
    const Control* control = find(controlId);
    return control != nullptr ? control->check : Unchecked;
}

int32_t DialogModel::addListString(int32_t controlId, const std::string& text) {
    Control* list = find(controlId);
    if (list == nullptr || list->def->kind != ControlKind::ListBox) {
        return -1;
    }
    if ((list->def->style & ListSort) != 0) {
        // Sorts by std::string order, with an equal text placed after those present: adding "b" to
        // "a", "b", "c" returns 2.
        const auto at = std::upper_bound(list->items.begin(), list->items.end(), text);
        return static_cast<int32_t>(list->items.insert(at, text) - list->items.begin());
    }
    list->items.push_back(text);
    return static_cast<int32_t>(list->items.size()) - 1;
}

void DialogModel::setCurrentSelection(int32_t controlId, int32_t index) {
    Control* list = find(controlId);
    if (list == nullptr || list->def->kind != ControlKind::ListBox || index < -1 ||
        index >= static_cast<int32_t>(list->items.size())) {
        return;
    }
    // Unlike a move by key or mouse, this sends no notification.
    list->selection = index;
    list->scrollToSelection = true;
}

int32_t DialogModel::currentSelection(int32_t controlId) const {
    const Control* list = find(controlId);
    return list != nullptr ? list->selection : -1;
}

void DialogModel::endDialog(intptr_t result) {
    ended_ = true;
    result_ = result;
}

// With duplicate ids, the first control in template order is the one found.
DialogModel::Control* DialogModel::find(int32_t controlId) {
    for (Control& control : controls_) {
        if (control.def->id == controlId) {
            return &control;
        }
    }
    return nullptr;
}

const DialogModel::Control* DialogModel::find(int32_t controlId) const {
    return const_cast<DialogModel*>(this)->find(controlId);
}

void DialogModel::command(int32_t controlId, uint32_t notification) {
    if (procedure_ != nullptr) {
        // Only the low 16 bits of the id survive: id 1001 with ListDoubleClick gives (2 << 16) |
        // 1001 = 132073.
        const uint64_t wParam = (uint64_t{notification} << 16) | (uint32_t(controlId) & 0xFFFFu);
        procedure_(*this, MsgCommand, wParam, 0);
    }
}

void DialogModel::moveFocus(int step) {
    const int32_t count = static_cast<int32_t>(controls_.size());
    int32_t at = focus_;
    for (int32_t tried = 0; tried < count; ++tried) {
        // Adding count keeps the remainder non-negative: from 0 with step -1 and 5 controls, (0 -
        // 1 + 5) % 5 = 4. With no focus, the search starts at the first or last control. If no
        // control is a tab stop, the focus stays as it was.
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        if (isTabStop(*controls_[static_cast<size_t>(at)].def)) {
            focus_ = at;
            return;
        }
    }
}

void DialogModel::moveSelection(Control& list, int32_t to) {
    const int32_t last = static_cast<int32_t>(list.items.size()) - 1;
    to = std::clamp(to, 0, last);
    // Set even when the selection doesn't change, so a key at either end of the list still brings
    // the item into view.
    list.scrollToSelection = true;
    if (to == list.selection) {
        return;
    }
    list.selection = to;
    if ((list.def->style & ListNotify) != 0) {
        command(list.def->id, ListSelectionChange);
    }
}

int32_t DialogModel::defaultButtonId() const {
    for (const Control& control : controls_) {
        if (control.def->kind == ControlKind::Button && buttonType(*control.def) == ButtonDefPush) {
            return control.def->id;
        }
    }
    // Sent even if no control has this id, since command() doesn't look the control up.
    return IdOk;
}

}  // namespace lv::os
