// A picture wider or taller than the device's texture limit gets no texture and one reason,
// and leaves no GL error behind.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_access.h"
#include "platform/image/image.h"

namespace {

TEST(ImageLimit, APictureLargerThanTheTextureLimitFailsLikeOneThatDoesNotDecode) {
    std::string error;
    auto device = lv::gpu::Device::createHeadless(16, 16, &error);
    ASSERT_NE(device, nullptr) << error;
    // The direct GL query below needs this device's context to be current.
    lv::gpu::gl::makeCurrent(*device);
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);

    struct Case {
        int width, height;
        bool fits;
    };
    // One step over in each direction, then exactly at the limit, which must still work. Being one
    // pixel thick keeps the data small: a limit of 16384 needs only 65540 bytes for the first
    // case.
    const Case cases[] = {{limit + 1, 1, false}, {1, limit + 1, false}, {limit, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The cast comes first so that the whole product is computed in size_t.
        const std::vector<uint8_t> rgba(size_t(c.width) * c.height * 4, 200);
        const std::vector<uint8_t> png = lv::image::encodePng(c.width, c.height, rgba.data());
        error.clear();
        auto texture =
            lv::image::createTextureFromFileInMemory(*device, png.data(), png.size(), &error);
        lv::gpu::gl::makeCurrent(*device);
        // GL holds an error until it is read, so one raised by a rejected upload would show up
        // here.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        if (c.fits) {
            EXPECT_NE(texture, nullptr) << error;
            continue;
        }
        EXPECT_EQ(texture, nullptr);
        EXPECT_NE(error.find("larger than the device's texture limit of " + std::to_string(limit)),
                  std::string::npos)
            << error;
        // The reason has to be a single line, with no line break even at its end.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
