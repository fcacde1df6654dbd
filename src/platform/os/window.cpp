#include "platform/os/window.h"

#include "platform/os/quiet_stderr.h"
#include "platform/os/sdl_keys.h"
#include "platform/os/x11_errors.h"

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace lv::os {

class Window {
public:
    SDL_Window* sdl = nullptr;
    WindowProcedure procedure = nullptr;
    uint32_t style = 0;
    bool destroying = false;
};

namespace {

// Frame of a captioned window, as the show's window system would draw it.
constexpr int32_t kBorder = 3;    // px on the left, right and bottom
constexpr int32_t kCaption = 23;  // px above the client area, besides the top border

struct State {
    std::map<std::string, WindowProcedure> classes;
    std::vector<std::unique_ptr<Window>> windows;
    std::deque<QueuedMessage> queue;
    bool quitPosted = false;
    int quitCode = 0;
    int cursorCount = 0;
    int display = 0;              // the monitor of modes, sizes and new windows
    Window* lastShown = nullptr;  // where keys go when the window system names no window
    // Native windows of destroyed windows, hidden and released at quit(). A GL context made
    // on a window lives only as long as that window: SDL unbinds it when the window goes, and
    // the device, which the show releases later at shutdown, would then call GL without a
    // context. Keeping the native window until quit() lets the device outlive the window.
    std::vector<SDL_Window*> retired;
};

State& state() {
    static State s;
    return s;
}

Window* findBySdlId(Uint32 id) {
    for (auto& window : state().windows) {
        if (!window->destroying && SDL_GetWindowID(window->sdl) == id) {
            return window.get();
        }
    }
    return nullptr;
}

// Keys carry the window that has SDL's keyboard focus. Where no window manager hands out the
// focus (a bare X server), SDL may not know one; the keys are then the last shown window's.
Window* keyTarget(Uint32 id) {
    if (Window* window = findBySdlId(id)) {
        return window;
    }
    Window* last = state().lastShown;
    return id == 0 && last != nullptr && !last->destroying ? last : nullptr;
}

}  // namespace

uint32_t virtualKeyFromSdl(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<uint32_t>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<uint32_t>(key);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return KeyF1 + static_cast<uint32_t>(key - SDLK_F1);
    }
    switch (key) {
        case SDLK_ESCAPE:
            return KeyEscape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyReturn;
        case SDLK_TAB:
            return KeyTab;
        case SDLK_BACKSPACE:
            return KeyBack;
        case SDLK_SPACE:
            return KeySpace;
        case SDLK_PAGEUP:
            return KeyPrior;
        case SDLK_PAGEDOWN:
            return KeyNext;
        case SDLK_END:
            return KeyEnd;
        case SDLK_HOME:
            return KeyHome;
        case SDLK_LEFT:
            return KeyLeft;
        case SDLK_UP:
            return KeyUp;
        case SDLK_RIGHT:
            return KeyRight;
        case SDLK_DOWN:
            return KeyDown;
        case SDLK_DELETE:
            return KeyDelete;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return KeyShift;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return KeyControl;
        case SDLK_LALT:
        case SDLK_RALT:
            return KeyMenu;
        default:
            return 0;
    }
}

namespace {

// Appends one MsgChar per code point of a UTF-8 text.
void queueCharacters(Window* window, const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        uint32_t code = *p;
        int extra = 0;
        if (code >= 0xF0) {
            code &= 0x07;
            extra = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            extra = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            extra = 1;
        }
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) {
            code = (code << 6) | (*p & 0x3F);
        }
        state().queue.push_back({window, MsgChar, code, 1});
    }
}

void translateEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Window* window = keyTarget(event.key.windowID);
            const uint32_t vk = virtualKeyFromSdl(event.key.keysym.sym);
            if (window == nullptr || vk == 0) {
                return;
            }
            // lParam bit 30: the key was already down (a repeat), as the show's design reads it.
            // Bit 29: Alt is held, as the show's design reads it (Alt+Enter).
            const int64_t alt = (event.key.keysym.mod & KMOD_ALT) != 0 ? int64_t{1} << 29 : 0;
            const int64_t lParam = 1 | alt | (event.key.repeat != 0 ? (int64_t{1} << 30) : 0);
            state().queue.push_back(
                {window, event.type == SDL_KEYDOWN ? MsgKeyDown : MsgKeyUp, vk, lParam});
            return;
        }
        case SDL_TEXTINPUT: {
            Window* window = keyTarget(event.text.windowID);
            if (window != nullptr) {
                queueCharacters(window, event.text.text);
            }
            return;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                Window* window = findBySdlId(event.window.windowID);
                if (window != nullptr) {
                    state().queue.push_back({window, MsgClose, 0, 0});
                }
            }
            return;
        default:
            // SDL_QUIT is not a message of ours: closing a window arrives as MsgClose above.
            return;
    }
}

void pumpEvents() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        translateEvent(event);
    }
}

}  // namespace

namespace {

bool environmentHas(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Whether SDL would take its Wayland driver: a Wayland display and no X one, or the user's
// choice.
bool wouldUseWayland() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0') {
        return std::strstr(chosen, "wayland") != nullptr;
    }
    return environmentHas("WAYLAND_DISPLAY") && !environmentHas("DISPLAY");
}

// Some builds of the video library crash inside their Wayland start-up on some compositors
// (weston's headless one does it every time). The start-up is tried first in a child process,
// so that a crash there becomes a sentence and an exit instead of the show's own death.
constexpr int kProbeStarted = 40;
constexpr int kProbeRefused = 41;

bool waylandStartsCleanly() {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return true;  // no probe possible: go ahead as if there were none
    }
    if (child == 0) {
        const QuietStandardError quiet;
        const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
        // Codes of our own: a crash caught by a sanitizer exits with 1.
        _exit(started == 0 ? kProbeStarted : kProbeRefused);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) &&
           (WEXITSTATUS(status) == kProbeStarted || WEXITSTATUS(status) == kProbeRefused);
}

}  // namespace

bool initVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    // A display that did not open once does not open on a later call either; asking again
    // would only repeat the reason.
    static bool unavailable = false;
    if (unavailable) {
        return false;
    }
    // Ctrl+C and SIGTERM keep their default meaning; the show has no quit-on-signal path.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A Wayland session that also runs an X server: X is the path the show is made and tested
    // on. Whoever sets SDL_VIDEODRIVER chooses for themselves.
    if (!environmentHas("SDL_VIDEODRIVER") && environmentHas("DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (wouldUseWayland() && !waylandStartsCleanly()) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr,
                     "video: the video library crashes starting on the Wayland display %s; run "
                     "the show through X (Xwayland, DISPLAY) or pick another SDL_VIDEODRIVER\n",
                     name != nullptr && name[0] != '\0' ? name : "wayland-0");
        unavailable = true;
        return false;
    }
    int started = 0;
    {
        const QuietStandardError quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        std::fprintf(stderr, "video: %s\n", SDL_GetError());
        unavailable = true;
        return false;
    }
    // SDL falls back to its offscreen driver where no display server answers. Nobody could
    // see a window there or answer a dialog, so that counts as no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
        std::strcmp(driver, "dummy") == 0) {
        std::fprintf(stderr, "video: no display (driver %s)\n",
                     driver != nullptr ? driver : "none");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unavailable = true;
        return false;
    }
    if (std::strcmp(driver, "x11") == 0) {
        tolerateVanishedWindows();
    }
    SDL_StartTextInput();
    return true;
}

void quit() {
    State& s = state();
    for (auto& window : s.windows) {
        SDL_DestroyWindow(window->sdl);
    }
    s.windows.clear();
    for (SDL_Window* sdl : s.retired) {
        SDL_DestroyWindow(sdl);
    }
    s.retired.clear();
    s.queue.clear();
    s.lastShown = nullptr;
    // The connection to the display stays open until the process ends: closing it unloads the
    // GL driver, and a leak checker at exit could then no longer tell the driver's own
    // allocations from ours.
}

void* nativeWindowHandle(Window* window) {
    return window != nullptr ? window->sdl : nullptr;
}

bool registerClass(const WindowClass& windowClass) {
    if (windowClass.procedure == nullptr || windowClass.name.empty()) {
        return false;
    }
    return state().classes.emplace(windowClass.name, windowClass.procedure).second;
}

bool unregisterClass(const std::string& name) {
    return state().classes.erase(name) != 0;
}

Rect adjustWindowRect(const Rect& client, uint32_t style) {
    Rect outer = client;
    if ((style & StyleBorder) != 0) {
        outer.left -= kBorder;
        outer.right += kBorder;
        outer.top -= kBorder;
        outer.bottom += kBorder;
    }
    if ((style & StyleCaption) == StyleCaption) {
        outer.top -= kCaption;
    }
    return outer;
}

Window* createWindow(const std::string& className, const std::string& title, uint32_t style,
                     int32_t x, int32_t y, int32_t width, int32_t height) {
    const auto found = state().classes.find(className);
    if (found == state().classes.end() || !initVideo()) {
        return nullptr;
    }
    // SDL sizes and places the client area; take off the frame that adjustWindowRect added.
    const Rect frame = adjustWindowRect(Rect{0, 0, 0, 0}, style);
    const int clientWidth = std::max(1, width - frame.width());
    const int clientHeight = std::max(1, height - frame.height());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((style & StyleCaption) != StyleCaption) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(state().display, &bounds) != 0) {
        bounds = SDL_Rect{};
    }
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), bounds.x + x - frame.left,
                                       bounds.y + y - frame.top, clientWidth, clientHeight, flags);
    if (sdl == nullptr) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    window->sdl = sdl;
    window->procedure = found->second;
    window->style = style;
    state().windows.push_back(std::move(window));
    return state().windows.back().get();
}

void destroyWindow(Window* window) {
    if (!isWindow(window) || window->destroying) {
        return;
    }
    window->destroying = true;
    window->procedure(window, MsgDestroy, 0, 0);
    State& s = state();
    if (s.lastShown == window) {
        s.lastShown = nullptr;
    }
    // Messages still queued for it would reach a window that is gone.
    std::erase_if(s.queue, [window](const QueuedMessage& m) { return m.window == window; });
    // Gone for the viewer and for the program; the native window waits for quit().
    SDL_HideWindow(window->sdl);
    s.retired.push_back(window->sdl);
    std::erase_if(s.windows,
                  [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

bool isWindow(const Window* window) {
    return window != nullptr &&
           std::any_of(state().windows.begin(), state().windows.end(),
                       [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

Rect clientRect(const Window* window) {
    if (!isWindow(window)) {
        return Rect{};
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    return Rect{0, 0, w, h};
}

std::string windowTitle(const Window* window) {
    return isWindow(window) ? std::string(SDL_GetWindowTitle(window->sdl)) : std::string();
}

void showWindow(Window* window) {
    if (isWindow(window)) {
        SDL_ShowWindow(window->sdl);
        SDL_RaiseWindow(window->sdl);
        // The show's keys must reach it also where no window manager hands out the focus.
        SDL_SetWindowInputFocus(window->sdl);
        state().lastShown = window;
    }
}

void updateWindow(Window* window) {
    // Nothing is painted by the window system; let it map the window before the first frame.
    if (isWindow(window)) {
        SDL_PumpEvents();
    }
}

void setWindowResizable(Window* window, bool resizable) {
    if (isWindow(window)) {
        SDL_SetWindowResizable(window->sdl, resizable ? SDL_TRUE : SDL_FALSE);
    }
}

bool isFullscreen(const Window* window) {
    return isWindow(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool toggleFullscreen(Window* window) {
    if (!isWindow(window)) {
        return false;
    }
    const bool full = isFullscreen(window);
    if (SDL_SetWindowFullscreen(window->sdl, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
    }
    return isFullscreen(window);
}

void resizeWindow(Window* window, int32_t width, int32_t height) {
    if (!isWindow(window) || width <= 0 || height <= 0) {
        return;
    }
    // The window system's answer to leaving full screen comes first, or it would undo this.
    SDL_PumpEvents();
    SDL_SetWindowSize(window->sdl, width, height);
}

int showCursor(bool show) {
    State& s = state();
    s.cursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_ShowCursor(s.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return s.cursorCount;
}

bool peekMessage(QueuedMessage& message) {
    pumpEvents();
    State& s = state();
    if (!s.queue.empty()) {
        message = s.queue.front();
        s.queue.pop_front();
        return true;
    }
    if (s.quitPosted) {
        s.quitPosted = false;
        message = QueuedMessage{nullptr, MsgQuit, static_cast<uint64_t>(s.quitCode), 0};
        return true;
    }
    return false;
}

bool translateMessage(const QueuedMessage& message) {
    return message.message == MsgKeyDown;
}

intptr_t dispatchMessage(const QueuedMessage& message) {
    if (message.window == nullptr || !isWindow(message.window)) {
        return 0;
    }
    return message.window->procedure(message.window, message.message, message.wParam,
                                     message.lParam);
}

intptr_t sendMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (!isWindow(window)) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

void postMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    state().queue.push_back({window, message, wParam, lParam});
}

void postQuitMessage(int exitCode) {
    state().quitPosted = true;
    state().quitCode = exitCode;
}

intptr_t defaultWindowProc(Window* window, uint32_t message, uint64_t /*wParam*/,
                           int64_t /*lParam*/) {
    if (message == MsgClose) {
        destroyWindow(window);
    }
    return 0;
}

bool enumDisplayMode(int index, DisplayMode& mode) {
    if (index < 0 || !initVideo()) {
        return false;
    }
    SDL_DisplayMode sdl{};
    if (SDL_GetDisplayMode(state().display, index, &sdl) != 0) {
        return false;
    }
    mode.width = sdl.w;
    mode.height = sdl.h;
    // X11 reports a depth-24 visual with 32-bit pixels as 24 bits per pixel; what the show
    // means by a 32-bit mode is four bytes a pixel.
    mode.bitsPerPixel = static_cast<int32_t>(SDL_BYTESPERPIXEL(sdl.format)) * 8;
    mode.refreshRate = sdl.refresh_rate;
    return true;
}

Size desktopSize() {
    if (!initVideo()) {
        return Size{};
    }
    SDL_DisplayMode sdl{};
    if (SDL_GetDesktopDisplayMode(state().display, &sdl) != 0) {
        return Size{};
    }
    return Size{sdl.w, sdl.h};
}

Rect usableDesktopArea() {
    if (!initVideo()) {
        return Rect{};
    }
    SDL_Rect area{};
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(state().display, &area) != 0 ||
        SDL_GetDisplayBounds(state().display, &bounds) != 0) {
        return Rect{};
    }
    // Relative to the monitor, like window positions.
    area.x -= bounds.x;
    area.y -= bounds.y;
    return Rect{area.x, area.y, area.x + area.w, area.y + area.h};
}

int32_t displayCount() {
    if (!initVideo()) {
        return 0;
    }
    return std::max(0, SDL_GetNumVideoDisplays());
}

int32_t currentDisplay() {
    return state().display;
}

void useDisplay(int32_t index) {
    state().display = std::max(0, index);
}

}  // namespace lv::os
