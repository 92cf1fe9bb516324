#pragma once
// The whole program behind main(): the window when a display exists (headless with a
// log line otherwise), or the headless loop; screenshots after the last frame.

#include "app/runner.h"

namespace app {

/// Runs the program; returns the process exit code.
int run_program(RunnerSettings settings);

/// Frames at the end of a headless run that are drawn when a screenshot is asked for
/// (particles need a moment to build up; earlier frames are not drawn).
inline constexpr int kScreenshotWarmupFrames = 120;

}  // namespace app
