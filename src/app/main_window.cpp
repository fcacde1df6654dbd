/*
 * Sizes, places and creates the show's window and answers its messages. createMainWindow ties the
 * helpers together: a windowed show is shrunk to the usable area, centred again if it shrank, then
 * pushed inside that area, while a full-screen one skips those steps. Sizes pass between the
 * helpers both as client sizes and as outer sizes with the frame, so check which one a value is.
 * The class must be registered before the window is created, because creation refers to it by
 * name.
 */
#include "app/main_window.h"

#include <algorithm>
#include <cstdio>

#include "audio/music_player.h"

using namespace lv::os;

// A 1280 x 720 client on a 1920 x 1080 desktop gives x 320 and y 180. A client larger than the
// desktop gives negative coordinates.
WindowPlacement placeMainWindow(int32_t width, int32_t height, Size desktop) {
    const Rect outer = adjustWindowRect(Rect{0, 0, width, height}, kMainWindowStyle);
    // The position comes from the client size, not from the framed size.
    return WindowPlacement{(desktop.width - width) / 2, (desktop.height - height) / 2,
                           outer.width(), outer.height()};
}

Size fitMainWindowClient(int32_t width, int32_t height, const Rect& usable) {
    if (usable.width() <= 0 || usable.height() <= 0 || width <= 0 || height <= 0) {
        return Size{width, height};
    }
    // Adjusting an empty client leaves just what the frame adds in each direction.
    const Rect frame = adjustWindowRect(Rect{0, 0, 0, 0}, kMainWindowStyle);
    // At least 1 even when the frame alone fills the area. 64 bits keep the products below from
    // overflowing.
    const int64_t roomWidth = std::max(1, usable.width() - frame.width());
    const int64_t roomHeight = std::max(1, usable.height() - frame.height());
    if (width <= roomWidth && height <= roomHeight) {
        return Size{width, height};
    }
    int64_t fitWidth = roomWidth;
    int64_t fitHeight = roomHeight;
    // Products instead of ratios; the scaled side rounds down so that it still fits.
    if (roomWidth * height <= roomHeight * width) {
        // Width is the tighter limit here. For 1920 x 1080 in a room of 1600 x 1000, 1600 * 1080
        // is below 1000 * 1920, so the height becomes 1600 * 1080 / 1920 = 900.
        fitHeight = std::max<int64_t>(1, roomWidth * height / width);
    } else {
        fitWidth = std::max<int64_t>(1, roomHeight * width / height);
    }
    return Size{static_cast<int32_t>(fitWidth), static_cast<int32_t>(fitHeight)};
}

WindowPlacement keepInside(const WindowPlacement& place, const Rect& usable) {
    if (usable.width() <= 0 || usable.height() <= 0) {
        return place;
    }
    WindowPlacement inside = place;
    // The order of min and max matters: a 2000 wide window in an area from 0 to 1920 is first
    // pulled to -80, then put back at 0.
    inside.x = std::max(usable.left, std::min(place.x, usable.right - place.width));
    inside.y = std::max(usable.top, std::min(place.y, usable.bottom - place.height));
    return inside;
}

intptr_t mainWindowProcedure(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
        case MsgDestroy:
            // The quit message posted here is what ends runMainLoop.
            postQuitMessage(0);
            return 0;
        case MsgKeyDown:
            if (wParam == KeyEscape) {
                postQuitMessage(0);
                return 0;
            }
            break;
        case MsgChar:
            // Lower-case only: "M" (Shift+m) is not the mute key.
            if (wParam == 'm') {
                MusicPlayer::instance()->toggleMute();
            }
            break;
        default:
            break;
    }
    return defaultWindowProc(window, message, wParam, lParam);
}

bool registerMainWindowClass() {
    return registerClass(WindowClass{kWindowClassName, &mainWindowProcedure});
}

Window* createMainWindow(int32_t width, int32_t height, bool fullscreen) {
    Size client{width, height};
    WindowPlacement place = placeMainWindow(width, height, desktopSize());
    if (!fullscreen) {
        const Rect usable = usableDesktopArea();
        client = fitMainWindowClient(width, height, usable);
        if (client.width != width || client.height != height) {
            std::fprintf(stderr,
                         "lumenvale: a %dx%d window does not fit the desktop's %dx%d usable "
                         "area; it opens at %dx%d and the picture is scaled to it\n",
                         width, height, usable.width(), usable.height(), client.width,
                         client.height);
            // The first position was worked out for the larger client and would leave the smaller
            // one off centre.
            place = placeMainWindow(client.width, client.height, desktopSize());
        }
        place = keepInside(place, usable);
    }
    // The frame goes back on: createWindow takes the outer rectangle, placed as computed.
    const Rect outer = adjustWindowRect(Rect{0, 0, client.width, client.height}, kMainWindowStyle);
    place.width = outer.width();
    place.height = outer.height();
    Window* window = createWindow(kWindowClassName, kWindowTitle, kMainWindowStyle, place.x,
                                  place.y, place.width, place.height);
    // The style holds a caption and a system menu only, so resizing is switched on separately.
    setWindowResizable(window, true);
    return window;
}
