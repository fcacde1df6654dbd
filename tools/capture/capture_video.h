// A video of the show: rendered in this process, over several processes at once (--jobs), as
// one segment of such a split (--segment), and segments joined back into one file (--join).
#pragma once

#include <cstdint>

#include "capture_options.h"

// Renders options' video; the process's exit status. Needs the show started on a device.
int captureVideo(const CaptureOptions& options);
// The same when the video goes to more than one job, which needs only the pack here (the jobs
// start the show themselves); -1 when it is for this process alone, to render with
// captureVideo after the show's start-up.
int captureVideoOverJobs(const CaptureOptions& options);
// Joins options.joinInputs into options.outFile; the process's exit status.
int joinSegments(const CaptureOptions& options);

// How many jobs a video of `frameCount` frames at `fps` gets by default: one a core this process
// may run on, as many as the memory available holds at that picture size, and none with less
// than two seconds of frames (each job first replays its scenes up to its first frame).
int defaultJobs(uint64_t frameCount, int fps, int width, int height, int cores,
                uint64_t availableBytes);
