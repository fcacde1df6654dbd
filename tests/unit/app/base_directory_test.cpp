#include <gtest/gtest.h>

#include <string>

#include "core/demo_settings.h"

namespace {

struct BaseDirectoryCase {
    std::string current;
    std::string expected;
};

TEST(BaseDirectory, AppendsOneSeparatorUnlessThereIsOne) {
    const std::string longPath = "/srv/" + std::string(300, 'd');
    const BaseDirectoryCase cases[] = {
        {"/home/viewer/show", "/home/viewer/show/"},
        {"/home/viewer/show/", "/home/viewer/show/"},  // trailing slash: nothing added
        {"/", "/"},                                    // the root stays a single slash
        {"show", "show/"},                             // no separator at all
        {"D:\\demo", "D:\\demo/"},
        {"D:\\", "D:\\"},            // a backslash also counts as a separator
        {longPath, longPath + "/"},  // no length limit
    };
    for (const BaseDirectoryCase& c : cases) {
        EXPECT_EQ(makeBaseDirectory(c.current), c.expected) << "current: " << c.current;
    }
}

TEST(DemoSettings, DefaultsBeforeTheDialog) {
    const DemoSettings settings;
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.height, 600);
    EXPECT_EQ(settings.refreshRate, 0);
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_TRUE(settings.music);
}

}  // namespace
