// The scene base class and the ordered, owning list of scenes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Effect {
public:
    Effect();
    virtual ~Effect() = default;
    virtual void render() = 0;
    // What render() changes in the scene besides what it sets afresh every frame (beat
    // memories, motion that integrates over frames), kept aside and put back: a frame rendered
    // between two others of a replay then leaves the scene as it found it. One slot: a save
    // replaces the one before.
    virtual void saveFrameState() {}
    virtual void restoreFrameState() {}

    // True when any of the ten inclusive windows holds t.
    bool isActive(uint32_t t) const;

    uint32_t windowStart[10];  // ms of show time; 0xFFFFFFFF = unset
    uint32_t windowEnd[10];    // ms of show time, inclusive; 0xFFFFFFFF = unset
    char name[32];             // NUL-padded label

protected:
    // Sets window 0 and the label (at most 32 bytes, NUL-padded).
    void initWindow(uint32_t start, uint32_t end, const char* label);
};

class EffectList {
public:
    static EffectList* instance();
    static void destroy();  // deletes every scene in list order, then the list

    // Clears and presents one black frame, then appends the scene (the list owns it).
    void add(std::unique_ptr<Effect> scene);
    void renderActive();
    ~EffectList();

    std::vector<std::unique_ptr<Effect>> scenes;
};

// What the list needs of the device and the clock. By default the clears and presents go to
// GraphicsDevice::instance()->device() and the show time comes from PatternSync::instance();
// a test without a device replaces them. Null members keep the default.
struct EffectListHooks {
    void (*clear)(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) = nullptr;
    void (*present)() = nullptr;
    uint32_t (*showTime)() = nullptr;  // ms of show time of the current frame
};
void setEffectListHooks(const EffectListHooks& hooks);
