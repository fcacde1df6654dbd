// The scene base class and the ordered, owning list of scenes.
#pragma once

#include <cstdint>
#include <vector>

class Effect {
public:
    Effect();
    virtual ~Effect() = default;
    virtual void render() = 0;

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
    void add(Effect* scene);
    void renderActive();
    ~EffectList();

    std::vector<Effect*> scenes;
};
