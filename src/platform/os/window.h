// platform/os: window classes, windows and the message queue, over SDL2.
//
// Supports:
//  - window classes: a name and a window procedure; windows are created by class name;
//  - windows with a style (caption, system menu), an outer size and position (as from
//    adjustWindowRect), a title; shown hidden until showWindow; the client size is the outer
//    size less the frame that adjustWindowRect added;
//  - one message queue for the process: peekMessage takes one message without waiting,
//    translateMessage, dispatchMessage (calls the window's procedure), postQuitMessage (a quit
//    message is handed out once the queue holds nothing else);
//  - messages: destroy, close, key down/up with virtual key codes, characters from the window
//    system's text input (so "m" and "M" differ and a held key repeats its character);
//  - defaultWindowProc: close destroys the window, and destroying sends the destroy message;
//  - windows the viewer may resize, desktop full screen switched on and off, the usable area
//    of the desktop (without panels), a choice of monitor;
//  - the chosen display's modes with bits per pixel (four bytes a pixel count as 32 bits, so an
//    X11 depth-24 mode is a 32-bit mode), the desktop size, the cursor's visibility.
// Not supported: child windows, menus, painting messages, mouse messages to show windows.
//
// The video subsystem starts on the first call that needs it and lasts until the process ends.
#pragma once

#include <cstdint>
#include <string>

namespace lv::os {

class Window;

// What other platform modules need of a window: the SDL window behind it (an SDL_Window*).
// Windows are created with OpenGL support, so a GL context can be made on them.
void* nativeWindowHandle(Window* window);

// Message identifiers (the values the show's design uses).
enum Message : uint32_t {
    MsgNull = 0x0000,
    MsgDestroy = 0x0002,
    MsgClose = 0x0010,
    MsgQuit = 0x0012,
    MsgKeyDown = 0x0100,
    MsgKeyUp = 0x0101,
    MsgChar = 0x0102,  // wParam = the character's code point
    MsgInitDialog = 0x0110,
    MsgCommand = 0x0111,  // low 16 bits of wParam = control id, high 16 bits = notification
};

// Virtual key codes carried by key messages in wParam.
enum VirtualKey : uint32_t {
    KeyBack = 0x08,
    KeyTab = 0x09,
    KeyReturn = 0x0D,
    KeyShift = 0x10,
    KeyControl = 0x11,
    KeyMenu = 0x12,
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    KeyPrior = 0x21,
    KeyNext = 0x22,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyDelete = 0x2E,
    // '0'..'9' and 'A'..'Z' are their ASCII upper-case codes.
    KeyF1 = 0x70,
};

// Window styles (the values of the show's design).
enum WindowStyle : uint32_t {
    StyleBorder = 0x00800000,
    StyleCaption = 0x00C00000,  // includes the border
    StyleSysMenu = 0x00080000,
    StyleVisible = 0x10000000,
    StyleChild = 0x40000000,
    StyleTabStop = 0x00010000,
    StyleVScroll = 0x00200000,
};

// A window procedure: the result is the message's result (0 = handled for most messages).
using WindowProcedure = intptr_t (*)(Window* window, uint32_t message, uint64_t wParam,
                                     int64_t lParam);

struct WindowClass {
    std::string name;
    WindowProcedure procedure = nullptr;
};

struct QueuedMessage {
    Window* window = nullptr;  // nullptr for thread messages such as MsgQuit
    uint32_t message = MsgNull;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

struct Rect {
    int32_t left = 0;  // pixels
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct Size {
    int32_t width = 0;   // pixels
    int32_t height = 0;  // pixels
};

struct DisplayMode {
    int32_t width = 0;         // pixels
    int32_t height = 0;        // pixels
    int32_t bitsPerPixel = 0;  // 32 for any four-byte format
    int32_t refreshRate = 0;   // Hz; 0 when the display does not say
};

// False when the name is taken or the procedure is missing.
bool registerClass(const WindowClass& windowClass);
// False when no such class is registered.
bool unregisterClass(const std::string& name);

// Enlarges a client rectangle by the frame of `style` (no menu): 3 px borders, a 23 px caption.
Rect adjustWindowRect(const Rect& client, uint32_t style);

// Creates a hidden window of the class; x, y, width and height are the outer rectangle, as
// adjustWindowRect gives it. nullptr when the class is unknown or the window system refuses.
Window* createWindow(const std::string& className, const std::string& title, uint32_t style,
                     int32_t x, int32_t y, int32_t width, int32_t height);
// Sends MsgDestroy to the window's procedure, then destroys the window: it disappears from the
// screen and isWindow() is false from then on. A device made on it stays usable until it is
// released: the native window is kept, hidden, until quit(), which must come after the devices.
void destroyWindow(Window* window);
bool isWindow(const Window* window);
Rect clientRect(const Window* window);  // (0, 0, client width, client height)
std::string windowTitle(const Window* window);

void showWindow(Window* window);
void updateWindow(Window* window);
// Lets the viewer (and the window manager) resize the window; its picture scales with it.
void setWindowResizable(Window* window, bool resizable);
// Switches between the window and desktop full screen (the desktop's own mode, so no mode
// change); true when the window is full screen afterwards.
bool toggleFullscreen(Window* window);
bool isFullscreen(const Window* window);
// Gives a window (not full screen) a client area of width x height; where it goes stays the
// window manager's choice.
void resizeWindow(Window* window, int32_t width, int32_t height);

// Win32-style display counter: the cursor shows while the count is >= 0. Returns the new count.
int showCursor(bool show);

// Takes the next message without waiting; false when there is none.
bool peekMessage(QueuedMessage& message);
// Characters already arrive as MsgChar from the text input; kept so callers keep the shape of
// the loop. Returns true for key-down messages.
bool translateMessage(const QueuedMessage& message);
// Calls the procedure of the message's window; 0 for messages without a window.
intptr_t dispatchMessage(const QueuedMessage& message);
// Delivers a message to the window's procedure at once.
intptr_t sendMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
// Puts a message at the end of the queue.
void postMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
void postQuitMessage(int exitCode);
intptr_t defaultWindowProc(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);

// How many monitors the window system has; 0 without a display.
int32_t displayCount();
// Makes monitor `index` the one the calls below and new windows use (0, the primary, until
// then). Window positions stay relative to that monitor's top-left corner.
void useDisplay(int32_t index);
int32_t currentDisplay();

// Mode `index` of the display in use (useDisplay); false past the last mode or without one.
bool enumDisplayMode(int index, DisplayMode& mode);
// The desktop size of the display in use; (0, 0) without a display.
Size desktopSize();
// The part of the display in use that windows may use (without panels and docks), relative to
// that display's top-left corner like window positions; empty (0 x 0) without a display.
Rect usableDesktopArea();

// Starts the video subsystem if it is not running; false where there is no display, with the
// reason on standard error the first time only. The libraries' own complaints on the way
// (a missing XDG_RUNTIME_DIR, a Wayland display that does not answer) are kept off standard
// error unless LUMENVALE_VERBOSE is set in the environment.
//
// Where a Wayland session also offers X (DISPLAY is set) and nobody chose a driver with
// SDL_VIDEODRIVER, the show goes through X: the windows, full screen and GL context behave
// there as everywhere else.
bool initVideo();
// Destroys the windows that remain (without messages). The display connection itself closes
// with the process.
void quit();

}  // namespace lv::os
