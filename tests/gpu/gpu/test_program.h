// A minimal GLSL program for device tests that must not wait for the effect module: it binds
// itself as the program in use, like an effect pass does, and sets the helpers' target size.
#pragma once

#include <string>

namespace lv::gpu {
class Device;
}

namespace lv::test {

class TestProgram {
public:
    // `vertexBody` and `fragmentBody` are GLSL after "#version 330 core" and the helpers
    // (fx_targetSize, fx_pretransformed, fx_transform, as the effect module provides them).
    TestProgram(const std::string& vertexBody, const std::string& fragmentBody);
    ~TestProgram();
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    bool ok() const { return program_ != 0; }
    const std::string& log() const { return log_; }
    // Binds the program and sets fx_targetSize from the device's current target.
    void use(lv::gpu::Device& device);
    void setVec4(const char* name, float x, float y, float z, float w);
    void setTexture(const char* name, unsigned glTexture);

private:
    unsigned program_ = 0;
    lv::gpu::Device* device_ = nullptr;  // the device it was last used on
    std::string log_;
};

}  // namespace lv::test
