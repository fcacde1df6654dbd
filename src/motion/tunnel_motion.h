// The tunnel's motion: pure functions of the show time.
#pragma once

#include <cstdint>

#include "platform/math/math3d.h"

// Everything a tunnel frame derives from the show time.
struct TunnelFrame {
    lv::math::Matrix tunnelWorld;
    lv::math::Matrix shipmentWorld;
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Vec3 up;
    lv::math::Matrix view;
    lv::math::Matrix projection;
};

// The tunnel's camera update for show time `now` (ms).
TunnelFrame tunnelCamera(uint32_t now);
// The "g_beat" value at `now` for a last beat at `lastBeat` (ms of show time, -1000 = never):
// 0.1 on a beat, falling linearly to 0 over 500 ms.
float tunnelBeat(int32_t lastBeat, uint32_t now);
