#include "app/main_window.h"

#include "audio/music_player.h"

using namespace lv::os;

WindowPlacement placeMainWindow(int32_t width, int32_t height, Size desktop) {
    const Rect outer = adjustWindowRect(Rect{0, 0, width, height}, kMainWindowStyle);
    // The position comes from the client size, not from the framed size.
    return WindowPlacement{(desktop.width - width) / 2, (desktop.height - height) / 2,
                           outer.width(), outer.height()};
}

intptr_t mainWindowProcedure(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
        case MsgDestroy:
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

Window* createMainWindow(int32_t width, int32_t height) {
    const WindowPlacement place = placeMainWindow(width, height, desktopSize());
    return createWindow(kWindowClassName, kWindowTitle, kMainWindowStyle, place.x, place.y,
                        place.width, place.height);
}
