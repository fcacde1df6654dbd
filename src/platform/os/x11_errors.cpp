/*
 * Filters Xlib errors: a predicate picks those to drop, and the rest go to the handler saved at
 * installation.
 */
#include "platform/os/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace lv::os {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

ErrorHandler previousHandler = nullptr;

int handleError(Display* display, XErrorEvent* error) {
    if (isVanishedWindowQuery(error->error_code, error->request_code)) {
        return 0;
    }
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

bool isVanishedWindowQuery(int errorCode, int requestCode) {
    // X_GetGeometry takes any drawable and so fails with BadDrawable; the other requests below
    // report BadWindow.
    if (errorCode != BadWindow && errorCode != BadDrawable) {
        return false;
    }
    switch (requestCode) {
        case X_TranslateCoords:
        case X_QueryTree:
        case X_GetGeometry:
        case X_GetWindowAttributes:
        case X_GetProperty:
            return true;
        default:
            return false;
    }
}

void tolerateVanishedWindows() {
    const ErrorHandler before = XSetErrorHandler(&handleError);
    // On a repeated call Xlib hands back handleError itself; saving it would make forwarding
    // recurse without end.
    if (before != &handleError) {
        previousHandler = before;
    }
}

}  // namespace lv::os
