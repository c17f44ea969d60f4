// The level's directing, as the sample plays it after the frames: a gate prop that
// opens (its animation, a sound the host plays and a delayed glow) and then idles
// twice from its queue, with the completion of each play; a dropped item that falls,
// lies on the ground and is picked up; a lamp that follows a day clock the host
// drives; and, with --perf, the performance camera's flight with its frame rate.
#pragma once

namespace HostDirecting {
// False when something did not happen as the sample expects.
bool Run(float fFrameTime);
bool RunPerformanceFlight(float fFrameTime);
}  // namespace HostDirecting
