#include "stage/effect.h"

#include <cstring>

#include "audio/pattern_sync.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"

namespace {

constexpr uint32_t kUnsetWindow = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;  // ARGB

void deviceClear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) {
    GraphicsDevice::instance()->device()->clear(flags, argb, depth, stencil);
}
void devicePresent() {
    GraphicsDevice::instance()->device()->present();
}
uint32_t patternTime() {
    return PatternSync::instance()->time;
}

EffectListHooks activeHooks{deviceClear, devicePresent, patternTime};

EffectList* theInstance = nullptr;

void clearToBlack() {
    activeHooks.clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, kOpaqueBlack, 1.0f, 0);
}

}  // namespace

void setEffectListHooks(const EffectListHooks& hooks) {
    activeHooks.clear = hooks.clear != nullptr ? hooks.clear : deviceClear;
    activeHooks.present = hooks.present != nullptr ? hooks.present : devicePresent;
    activeHooks.showTime = hooks.showTime != nullptr ? hooks.showTime : patternTime;
}

Effect::Effect() {
    for (int i = 0; i < 10; ++i) {
        windowStart[i] = kUnsetWindow;
        windowEnd[i] = kUnsetWindow;
    }
    std::memset(name, 0, sizeof(name));
}

bool Effect::isActive(uint32_t t) const {
    // An unset window is all ones at both ends; the show clock never gets that far.
    for (int i = 0; i < 10; ++i) {
        if (windowStart[i] <= t && t <= windowEnd[i]) {
            return true;
        }
    }
    return false;
}

void Effect::initWindow(uint32_t start, uint32_t end, const char* label) {
    windowStart[0] = start;
    windowEnd[0] = end;
    std::memset(name, 0, sizeof(name));
    if (label != nullptr) {
        // The label may fill all 32 bytes; it needs no terminator of its own.
        std::memcpy(name, label, strnlen(label, sizeof(name)));
    }
}

EffectList* EffectList::instance() {
    if (theInstance == nullptr) {
        theInstance = new EffectList();
    }
    return theInstance;
}

void EffectList::destroy() {
    delete theInstance;
    theInstance = nullptr;
}

void EffectList::add(std::unique_ptr<Effect> scene) {
    // A black frame after every scene has loaded keeps the screen quiet during start-up.
    clearToBlack();
    activeHooks.present();
    scenes.push_back(std::move(scene));
}

void EffectList::renderActive() {
    const uint32_t t = activeHooks.showTime();
    bool drew = false;
    for (const std::unique_ptr<Effect>& scene : scenes) {
        if (scene->isActive(t)) {
            scene->render();
            drew = true;
        }
    }
    if (!drew) {
        clearToBlack();
    }
}

EffectList::~EffectList() {
    // In list order, through the virtual destructor.
    for (std::unique_ptr<Effect>& scene : scenes) {
        scene.reset();
    }
    scenes.clear();
}
