// The logo schedule: which logo lies over the picture at each song order.
#include <gtest/gtest.h>

#include <cstring>

#include "show/show.h"

namespace {

TEST(ShowLogos, EachLogoAtItsOrdersAndNoneElsewhere) {
    struct Range {
        const char* file;
        int first, last;
    };
    const Range expected[] = {{"quorvell.png", 13, 16},
                              {"logo.png", 26, 27},
                              {"osterlin.png", 61, 61},
                              {"dastrune.png", 62, 62},
                              {"vintral.png", 63, 63}};
    for (int i = 0; i < kLogoCount; ++i) EXPECT_STREQ(kLogoTable[i].file, expected[i].file);

    // Order 66 is past the end of the song.
    for (int order = -1; order <= 66; ++order) {
        int want = -1;
        for (int i = 0; i < kLogoCount; ++i) {
            if (order >= expected[i].first && order <= expected[i].last)
                want = i;
        }
        EXPECT_EQ(logoForOrder(order), want) << "order " << order;
    }
}

}  // namespace
