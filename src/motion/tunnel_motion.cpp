#include "motion/tunnel_motion.h"

#include <cmath>

#include "motion/beat_values.h"
#include "motion/projection.h"
#include "motion/quotient.h"

using lv::math::Matrix;
using lv::math::Vec3;

float tunnelBeat(int32_t lastBeatMs, uint32_t now) {
    return hitDecay(lastBeatMs, now, 500u, 5000.0f);
}

TunnelFrame tunnelCamera(uint32_t now) {
    using namespace lv::math;
    TunnelFrame f;
    const float s = over(now, 1000.0);

    // The tunnel turns at one radian per second about the vertical axis.
    Matrix rotation, translation;
    matrixRotationY(&rotation, -s);
    matrixTranslation(&translation, 0.0f, 0.0f, 0.0f);
    matrixMultiply(&f.tunnelWorld, rotation, translation);

    // The shipment tumbles on all three axes at different rates and bobs in front of the camera.
    matrixRotationYawPitchRoll(&rotation, s, over(now, 800.0), over(now, 900.0));
    matrixTranslation(&translation, 2.3f, 0.2f * std::sin(over(now, 1200.0)),
                      0.4f * std::sin(s) + 0.4f);
    matrixMultiply(&f.shipmentWorld, rotation, translation);

    f.eye = {1.8f, 0.0f, 2.0f};
    f.target = {1.7f, 0.0f, 0.0f};
    // The camera rolls about its line of sight, one turn every 6000 pi ms.
    const float roll = over(now, 3000.0);
    f.up = {std::sin(roll), std::cos(roll), 0.5f};
    matrixLookAtLH(&f.view, f.eye, f.target, f.up);
    f.projection = sceneProjection(0.78539819f, 0.2f);
    return f;
}
