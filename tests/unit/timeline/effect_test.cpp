/*
 * Runs timeline scenes and the scene list without a graphics device. The fixture swaps the list's
 * clear, present and clock hooks for recorders, and the test scene logs its own renders and
 * deletion, so one shared log shows what happened and in which order. Tests set the clock through
 * renderAt() and compare the log with the exact sequence expected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "stage/effect.h"

namespace {

std::vector<std::string> events;  // clears, presents, renders and deletions, in order
uint32_t showTime = 0;            // ms

void recordClear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) {
    char line[64];
    std::snprintf(line, sizeof(line), "clear %u %08X %.1f %u", flags, argb, depth, stencil);
    events.push_back(line);
}
void recordPresent() {
    events.push_back("present");
}
uint32_t currentTime() {
    return showTime;
}

// flags: target (1) | z-buffer (2), opaque black, depth 1, stencil 0.
const std::string kBlackClear = "clear 3 FF000000 1.0 0";

class Scene : public Effect {
public:
    Scene(uint32_t start, uint32_t end, const char* label) { initWindow(start, end, label); }
    // name belongs to the base class, so it still exists while this destructor body reads it
    // through label().
    ~Scene() override { events.push_back("delete " + label()); }
    void render() override { events.push_back("render " + label()); }
    // A full 32-byte name carries no terminator.
    std::string label() const { return std::string(name, strnlen(name, sizeof(name))); }
};

class Timeline : public ::testing::Test {
protected:
    void SetUp() override {
        // Also drops the deletions that the previous test's TearDown logged.
        events.clear();
        showTime = 0;
        setEffectListHooks(EffectListHooks{recordClear, recordPresent, currentTime});
        EffectList::destroy();
    }
    void TearDown() override { EffectList::destroy(); }

    std::vector<std::string> renderAt(uint32_t t) {
        // Forgets earlier events, such as the clear and present of each add(), so the result holds
        // this one frame alone.
        events.clear();
        showTime = t;
        EffectList::instance()->renderActive();
        return events;
    }
};

TEST_F(Timeline, NewSceneHasNoWindowsAndAZeroedName) {
    Scene scene(1000, 2000, "City");
    // Window 0 takes the constructor's 1000 and 2000, so the unset windows begin at index 1.
    for (int i = 1; i < 10; ++i) {
        EXPECT_EQ(scene.windowStart[i], 0xFFFFFFFFu);
        EXPECT_EQ(scene.windowEnd[i], 0xFFFFFFFFu);
    }
    EXPECT_STREQ(scene.name, "City");
    for (size_t i = 4; i < sizeof(scene.name); ++i) {
        EXPECT_EQ(scene.name[i], '\0') << i;
    }
}

TEST_F(Timeline, LabelOf32BytesFillsTheNameWithoutOverflow) {
    const char label[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36 characters
    Scene scene(0, 1, label);
    // Compares raw bytes because "A" to "Z" plus "0" to "5" fill all 32 places, leaving no
    // terminator for a string comparison.
    EXPECT_EQ(std::memcmp(scene.name, label, 32), 0);
}

TEST_F(Timeline, WindowsAreInclusiveAndUnsetWindowsNeverMatch) {
    Scene scene(1000, 2000, "Tunnel");
    scene.windowStart[7] = 50000;  // windows may be set out of order
    scene.windowEnd[7] = 50000;
    scene.windowStart[3] = 30000;
    scene.windowEnd[3] = 40000;
    struct Case {
        uint32_t t;
        bool active;
    };
    // Probes each window on its edges and one millisecond outside them. Window 7 starts and ends
    // at 50000, so it matches that single millisecond; 0xFFFFFFFE lies just below the value of
    // unset windows.
    const Case cases[] = {{0, false},     {999, false},        {1000, true},   {1500, true},
                          {2000, true},   {2001, false},       {29999, false}, {30000, true},
                          {40000, true},  {40001, false},      {49999, false}, {50000, true},
                          {50001, false}, {0xFFFFFFFEu, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(scene.isActive(c.t), c.active) << "t = " << c.t;
    }
}

TEST_F(Timeline, AddPresentsABlackFrameThenAppends) {
    EffectList* list = EffectList::instance();
    list->add(std::make_unique<Scene>(0, 10, "A"));
    list->add(std::make_unique<Scene>(0, 10, "B"));
    const std::vector<std::string> expected = {kBlackClear, "present", kBlackClear, "present"};
    EXPECT_EQ(events, expected);
    // ASSERT ends the test on a wrong size, since the next lines index the list.
    ASSERT_EQ(list->scenes.size(), 2u);
    EXPECT_STREQ(list->scenes[0]->name, "A");
    EXPECT_STREQ(list->scenes[1]->name, "B");
}

TEST_F(Timeline, OverlappingScenesBothDrawInListOrder) {
    EffectList* list = EffectList::instance();
    // Late is added first although it starts second, so at 2500 the expected order can only come
    // from insertion, not from start times.
    list->add(std::make_unique<Scene>(2000, 5000, "Late"));
    list->add(std::make_unique<Scene>(1000, 3000, "Early"));
    EXPECT_EQ(renderAt(2500), (std::vector<std::string>{"render Late", "render Early"}));
    EXPECT_EQ(renderAt(1000), (std::vector<std::string>{"render Early"}));
    EXPECT_EQ(renderAt(5000), (std::vector<std::string>{"render Late"}));
}

TEST_F(Timeline, NoActiveSceneClearsToBlack) {
    EXPECT_EQ(renderAt(0), (std::vector<std::string>{kBlackClear}));  // empty list
    EffectList* list = EffectList::instance();
    auto scene = std::make_unique<Scene>(1000, 2000, "City");
    // The second window leaves a gap from 2001 to 3999. It is set before the move, which empties
    // the local pointer.
    scene->windowStart[1] = 4000;
    scene->windowEnd[1] = 5000;
    list->add(std::move(scene));
    EXPECT_EQ(renderAt(999), (std::vector<std::string>{kBlackClear}));   // before
    EXPECT_EQ(renderAt(3000), (std::vector<std::string>{kBlackClear}));  // in the gap
    EXPECT_EQ(renderAt(5001), (std::vector<std::string>{kBlackClear}));  // after
    EXPECT_EQ(renderAt(4500), (std::vector<std::string>{"render City"}));
}

TEST_F(Timeline, DestroyDeletesInListOrderAndTheNextListIsEmpty) {
    EffectList* list = EffectList::instance();
    list->add(std::make_unique<Scene>(0, 1, "First"));
    list->add(std::make_unique<Scene>(0, 1, "Second"));
    list->add(std::make_unique<Scene>(0, 1, "Third"));
    // Drops the clears and presents of the three add() calls, leaving only deletions to compare.
    events.clear();
    EffectList::destroy();
    EXPECT_EQ(events, (std::vector<std::string>{"delete First", "delete Second", "delete Third"}));
    // Asks for the list again, because the pointer taken above belongs to the list before
    // destroy().
    EXPECT_TRUE(EffectList::instance()->scenes.empty());
}

}  // namespace
