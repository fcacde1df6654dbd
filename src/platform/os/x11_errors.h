// X errors that a window manager's own timing causes, kept from ending the show.
#pragma once

namespace lv::os {

// On the X11 video driver, takes Xlib's process-wide error handler: a query that names a
// window that is already gone (BadWindow or BadDrawable on translating coordinates, reading
// a window's tree, geometry, attributes or a property) is ignored, every other error goes on
// to the handler that was there before (SDL's, which ends the process as Xlib does).
//
// A reparenting window manager destroys the frame it put around the show's window when the
// window is withdrawn. SDL looks up the window's parent and then asks where that parent is,
// in two requests; when the frame goes in between, the second names a dead window, and Xlib's
// default handler would end the process with status 1. Nothing is lost by ignoring it: the
// query fails and SDL keeps the last position it knew.
//
// Call once SDL's video is up (SDL installs its own handler there). Safe to call again.
void tolerateVanishedWindows();

// The same decision, for tests: whether an error of `errorCode` on a request of `requestCode`
// is one that tolerateVanishedWindows() ignores.
bool isVanishedWindowQuery(int errorCode, int requestCode);

}  // namespace lv::os
