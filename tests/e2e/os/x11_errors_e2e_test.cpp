// X errors that a window manager's timing causes, against a real X server (a private Xvfb).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "../support/xvfb.h"
#include "platform/os/window.h"
#include "platform/os/x11_errors.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

class X11Errors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lv::e2e::haveCommand("Xvfb")) << "Xvfb is not installed";
        ASSERT_TRUE(xvfb_.start(640, 480)) << "Xvfb did not start";
        setenv("DISPLAY", xvfb_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // The show's video start takes Xlib's error handler after SDL's.
        ASSERT_TRUE(lv::os::initVideo());
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        lv::os::quit();
    }

    // A window id that named a window a moment ago.
    Window vanishedWindow() {
        const Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, 0, 0);
        XDestroyWindow(display_, window);
        XSync(display_, False);
        return window;
    }

    lv::e2e::Xvfb xvfb_;
    Display* display_ = nullptr;
};

// A window manager destroys the frame around a withdrawn window while SDL may still be asking
// where that frame is. Such a query must fail quietly, not end the process. The queries run in
// a child process (on a connection of its own), so that a failure here ends only the child.
TEST_F(X11Errors, AQueryAboutAVanishedWindowFailsWithoutEndingTheProcess) {
    const Window gone = vanishedWindow();
    EXPECT_EXIT(
        {
            Display* own = XOpenDisplay(nullptr);
            const Window root = DefaultRootWindow(own);
            int x = -1;
            int y = -1;
            Window child = 0;
            const bool translated = XTranslateCoordinates(own, gone, root, 0, 0, &x, &y, &child);
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            const bool listed = XQueryTree(own, gone, &rootReturn, &parent, &children, &count);
            XWindowAttributes attributes{};
            const bool read = XGetWindowAttributes(own, gone, &attributes);
            XSync(own, False);
            std::fprintf(stderr, "answered: %d %d %d\n", translated, listed, read);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "answered: 0 0 0");
}

// Mapping a window that is gone is the program's own fault: it still ends the process with
// Xlib's message, as before.
TEST_F(X11Errors, AnyOtherErrorStillEndsTheProcess) {
    const Window gone = vanishedWindow();
    // The child talks over a connection of its own: the inherited ones stay the parent's.
    EXPECT_EXIT(
        {
            Display* own = XOpenDisplay(nullptr);
            XMapWindow(own, gone);
            XSync(own, False);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "BadWindow");
}

TEST(X11ErrorKinds, OnlyQueriesNamingAVanishedWindowAreTolerated) {
    struct Case {
        int error;
        int request;
        bool tolerated;
    };
    const Case cases[] = {
        {BadWindow, X_TranslateCoords, true}, {BadWindow, X_QueryTree, true},
        {BadDrawable, X_GetGeometry, true},   {BadWindow, X_GetWindowAttributes, true},
        {BadWindow, X_GetProperty, true},     {BadWindow, X_MapWindow, false},
        {BadWindow, X_DestroyWindow, false},  {BadWindow, X_ChangeProperty, false},
        {BadMatch, X_TranslateCoords, false}, {BadAlloc, X_QueryTree, false},
        {BadAccess, X_GetProperty, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lv::os::isVanishedWindowQuery(c.error, c.request), c.tolerated)
            << "error " << c.error << " on request " << c.request;
    }
}

}  // namespace
