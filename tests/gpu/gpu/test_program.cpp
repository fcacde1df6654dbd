/*
 * Builds a GLSL program from two bodies placed after a shared prelude, and keeps the compiler or
 * linker messages when a stage fails. The constructor leaves the program at 0 on failure, which is
 * what ok() tests. use() has to come before the setters, because they write uniforms to whichever
 * program is bound. It also remembers the device, through which the destructor unbinds before
 * deleting.
 */
#include "test_program.h"

#include <epoxy/gl.h>

#include "platform/gpu/gl_access.h"

namespace lv::test {
namespace {

// The clip setup of the device: fx_transform is the identity, fx_pretransformed maps pixel
// centres on integers (top row y = 0) to clip space.
const char* kPrelude = R"(#version 330 core
uniform vec2 fx_targetSize;
vec4 fx_transform(vec4 clip) { return clip; }
vec4 fx_pretransformed(vec4 p) {
    return vec4((p.x + 0.5) * 2.0 / fx_targetSize.x - 1.0,
                1.0 - (p.y + 0.5) * 2.0 / fx_targetSize.y, p.z, 1.0);
}
)";

unsigned compile(GLenum kind, const std::string& body, std::string* log) {
    const std::string source = std::string(kPrelude) + body;
    const char* text = source.c_str();
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        *log += buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

TestProgram::TestProgram(const std::string& vertexBody, const std::string& fragmentBody) {
    const unsigned vs = compile(GL_VERTEX_SHADER, vertexBody, &log_);
    const unsigned fs = compile(GL_FRAGMENT_SHADER, fragmentBody, &log_);
    if (!vs || !fs) {
        return;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect only at linking, so they are bound first.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_normal");
    glBindAttribLocation(program, 2, "a_texcoord0");
    glBindAttribLocation(program, 3, "a_texcoord1");
    glLinkProgram(program);
    // Still attached, the shaders are only marked here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = {};
        glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
        log_ += buffer;
        glDeleteProgram(program);
        return;
    }
    program_ = program;
}

TestProgram::~TestProgram() {
    // If use() was called, that device must still be alive here, since only a plain pointer to it
    // is kept.
    if (program_) {
        // Through the device, which keeps track of the bound program for the effects.
        if (device_ != nullptr)
            lv::gpu::gl::useProgram(*device_, 0);
        glDeleteProgram(program_);
    }
}

void TestProgram::use(lv::gpu::Device& device) {
    int width = 0;
    int height = 0;
    lv::gpu::gl::currentTargetSize(device, &width, &height);
    device_ = &device;
    lv::gpu::gl::useProgram(device, program_);
    // Read once per use(), so a change of target needs another call. For a 64 pixel width,
    // fx_pretransformed takes x = 0 to -0.984, the centre of the first column. A program without
    // this uniform gives location -1, which GL ignores.
    glUniform2f(glGetUniformLocation(program_, "fx_targetSize"), static_cast<float>(width),
                static_cast<float>(height));
}

void TestProgram::setVec4(const char* name, float x, float y, float z, float w) {
    glUniform4f(glGetUniformLocation(program_, name), x, y, z, w);
}

void TestProgram::setTexture(const char* name, unsigned glTexture) {
    // Unit 0 serves every name, so a second call replaces the texture of the first.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, glTexture);
    glUniform1i(glGetUniformLocation(program_, name), 0);
}

}  // namespace lv::test
