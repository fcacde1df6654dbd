// The graphics device over OpenGL.
//
// Index:
//  [shared]        the state every object of a device shares (context, back buffer, target 0)
//  [surfaces]      back buffer and texture level 0 surfaces
//  [textures]      RGBA8 / RGBA16F textures, render-target framebuffers
//  [buffers]       vertex and index buffers, vertex declarations
//  [device]        clears, states, targets, draws (with their misuse checks), present, read-back
//  [creation]      headless device, makeDevice
//  [gl access]     what fx needs
#include "platform/gpu/device.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gpu/checks.h"
#include "platform/gpu/gl_access.h"
#include "platform/gpu/gl_check.h"
#include "platform/gpu/gl_context.h"
#include "platform/gpu/gl_device_impl.h"

namespace lv::gpu {

namespace gl {

namespace {

// Implements the device on OpenGL around one Shared record that the device, its textures and its
// buffers hold together: the context, the current target, and the declaration, stream and indices
// that the next draw reads. Setters for those last three only store pointers; a draw checks them,
// points the attributes through bindVertices and then issues the GL call. Render states are
// recorded and applied at once. Creating, filling and destroying textures and buffers makes the
// context current, while clears, draws, state changes and present expect it to be current already.
// makeDevice joins a context with init, which must succeed before other calls.
const char* glErrorName(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "unknown";
    }
}

}  // namespace

// glGetError hands out an error recorded since it was last asked and clears it, so an error left
// by a call made without LV_GL is blamed on the next wrapped call. Code that makes raw GL calls
// therefore tests for errors itself, as GlTexture::create does.
void checkGlError(const char* call, const char* file, int line) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    // The longest name, GL_INVALID_FRAMEBUFFER_OPERATION, makes this prefix 54 characters, which
    // fits; the call text is appended as a string because its length is open.
    char text[64];
    std::snprintf(text, sizeof(text), "GL error 0x%04x (%s) in ", static_cast<unsigned>(error),
                  glErrorName(error));
    checkFailed(text + std::string(call) + " (" + file + ":" + std::to_string(line) + ")");
}

}  // namespace gl

namespace {

// ---------------------------------------------------------------------------------------------
// [shared]

// Triangles wound clockwise on screen are GL's front faces under our clip setup
// (GL_UPPER_LEFT origin, see Device::create*): the clip-control origin flips window y and GL
// flips its facing rule with it, so the on-screen sense equals the clip-space sense.
constexpr GLenum kScreenClockwise = GL_CW;
constexpr GLenum kScreenCounterClockwise = GL_CCW;

class GlSurface;
class GlVertexBuffer;
class GlIndexBuffer;
class GlVertexDeclaration;

// Lives as long as the last device, texture or buffer that holds it, and the context with it. The
// raw pointers own nothing: the device fills in backBuffer and current, and an object that goes
// away clears or replaces the pointer that names it.
struct Shared {
    std::unique_ptr<gl::Context> context;
    // Cleared by the device's destructor. Textures and buffers that die later see it and make no
    // GL calls, leaving their names to the context's own destruction.
    bool deviceAlive = true;
    GlSurface* backBuffer = nullptr;
    // Not null between a successful init and the device's destruction: a texture destroyed while
    // it is the target gives the place back to the back buffer.
    GlSurface* current = nullptr;  // render target 0
    GLuint depth = 0;              // the back buffer's D16 renderbuffer, shared by every target
    int depthWidth = 0;            // pixels
    int depthHeight = 0;           // pixels
    // Textures get immutable storage of exactly their levels at once (GL 4.2 or
    // ARB_texture_storage). Level by level, the driver guesses a whole chain from level 0 and
    // allocates (and clears) levels a one-level target never uses.
    bool textureStorage = false;

    // What the draws read. Each object unsets itself when it is destroyed, so a later draw
    // finds nothing set rather than freed memory.
    GlVertexDeclaration* declaration = nullptr;
    GlVertexBuffer* stream = nullptr;
    GlIndexBuffer* indices = nullptr;
    // Whether GL's attribute pointers are what the device last pointed them at. A destroyed
    // buffer's GL name may come back for a new buffer, so destroying one clears this too.
    bool vertexStateValid = false;
    // The program GL draws with: every glUseProgram of the layers goes through gl::useProgram,
    // so this is what GL has without asking it.
    GLuint program = 0;

    void makeCurrent() { context->makeCurrent(); }
};

// ---------------------------------------------------------------------------------------------
// [surfaces]

class GlSurface final : public Surface {
public:
    GlSurface(SurfaceDesc desc, GLuint framebuffer) : desc_(desc), framebuffer_(framebuffer) {}
    SurfaceDesc desc() const override { return desc_; }
    GLuint framebuffer() const { return framebuffer_; }
    // A texture's surface is built with framebuffer 0 and gets its own later from
    // createFramebuffer; setRenderTarget tells targets from plain surfaces by this value. The
    // surface does not delete the framebuffer, its texture or device does.
    void setFramebuffer(GLuint framebuffer) { framebuffer_ = framebuffer; }

private:
    SurfaceDesc desc_;
    GLuint framebuffer_;  // 0 for a level of a plain texture (not a target)
};

// The viewport goes with the binding: GL keeps it apart from the framebuffer, so after a switch
// from a 1920 x 1080 target to one of 256 x 256 the old viewport would put most of the picture
// outside.
void bindTarget(const GlSurface& surface) {
    LV_GL(glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer()));
    const SurfaceDesc desc = surface.desc();
    LV_GL(glViewport(0, 0, desc.width, desc.height));
}

// Restores GL_TEXTURE_2D of the active unit on scope exit: uploads and read-backs may happen
// while an effect pass has its textures bound.
class TextureBindingGuard {
public:
    // Reads the binding of the context and texture unit that are current now, so the context has
    // to be made current before the guard is constructed, and neither may change while it lives.
    TextureBindingGuard() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_); }
    ~TextureBindingGuard() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }
    TextureBindingGuard(const TextureBindingGuard&) = delete;
    TextureBindingGuard& operator=(const TextureBindingGuard&) = delete;

private:
    GLint previous_ = 0;
};

// ---------------------------------------------------------------------------------------------
// [textures]

int fullChainLevels(int width, int height) {
    // Halves the longer side, rounding down, until it is 1. For 5 x 3 the sizes are 5, 2 and 1,
    // which gives 3 levels; a 1 x 1 texture has 1.
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size /= 2) {
        ++levels;
    }
    return levels;
}

class GlTexture final : public Texture {
public:
    // No GL call happens here; create does the allocation, and the surface starts with framebuffer
    // 0, which marks it as no render target.
    GlTexture(std::shared_ptr<Shared> shared, int width, int height, int levels, Format format)
        : shared_(std::move(shared)),
          width_(width),
          height_(height),
          levels_(levels),
          format_(format),
          surface_(SurfaceDesc{width, height, format}, 0) {}

    ~GlTexture() override {
        // Once the device is gone its context only waits for its last object; destroying the
        // context then frees every GL name at once.
        if (!shared_->deviceAlive) {
            return;
        }
        shared_->makeCurrent();
        // The target must move before its framebuffer is deleted: GL would fall back to
        // framebuffer 0 by itself, and current would be left pointing into freed memory.
        if (shared_->current == &surface_) {
            shared_->current = shared_->backBuffer;
            bindTarget(*shared_->backBuffer);
        }
        // A texture whose creation failed part way is destroyed here too, so each name is tested
        // before it is deleted.
        const GLuint framebuffer = surface_.framebuffer();
        if (framebuffer) {
            glDeleteFramebuffers(1, &framebuffer);
        }
        if (ownDepth_) {
            glDeleteRenderbuffers(1, &ownDepth_);
        }
        if (name_) {
            glDeleteTextures(1, &name_);
        }
    }

    // Allocates every level; for a render target also its framebuffer. false on failure.
    // A texture the driver cannot hold is the caller's result to handle (the show has its own
    // message for it), so these calls test for errors themselves instead of stopping.
    bool create(Usage usage) {
        TextureBindingGuard guard;
        // Errors left by earlier calls are drained first, so that the test after the allocation
        // speaks of this texture alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        const GLenum internal = format_ == Format::RGBA8 ? GL_RGBA8 : GL_RGBA16F;
        const GLenum type = format_ == Format::RGBA8 ? GL_UNSIGNED_BYTE : GL_HALF_FLOAT;
        if (shared_->textureStorage) {
            glTexStorage2D(GL_TEXTURE_2D, levels_, internal, width_, height_);
        } else {
            for (int level = 0; level < levels_; ++level) {
                // The null pointer gives no pixels: each level is reserved with undefined
                // contents.
                glTexImage2D(GL_TEXTURE_2D, level, internal, levelWidth(level), levelHeight(level),
                             0, GL_RGBA, type, nullptr);
            }
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Sampling with a mip filter needs every level up to the maximum to exist, and GL's
        // default maximum lies far past a short chain. A 256 x 256 texture with 1 level gets
        // maximum 0 and so counts as complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        levels_ > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
        return usage == Usage::RenderTarget ? createFramebuffer() : true;
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    int levels() const override { return levels_; }
    Format format() const override { return format_; }
    Surface* surfaceLevel0() override { return &surface_; }

    void upload(int level, const void* pixels) override {
        // Valid levels run from 0 to levels_ - 1; a refused upload leaves the texture as it was.
        if (level < 0 || level >= levels_ || !pixels) {
            if constexpr (kChecks) {
                checkFailed(!pixels ? "upload without pixels (nullptr)"
                                    : "upload of level " + std::to_string(level) +
                                          " to a texture of " + std::to_string(levels_) +
                                          " levels (0 to " + std::to_string(levels_ - 1) + ")");
            }
            return;
        }
        shared_->makeCurrent();
        TextureBindingGuard guard;
        LV_GL(glBindTexture(GL_TEXTURE_2D, name_));
        LV_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
        // The data must cover the whole level. Level 2 of a 64 x 32 RGBA8 texture is 16 x 8
        // pixels, so 512 bytes are read; RGBA16F doubles that to 1024.
        LV_GL(glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, levelWidth(level), levelHeight(level),
                              GL_RGBA, format_ == Format::RGBA8 ? GL_UNSIGNED_BYTE : GL_HALF_FLOAT,
                              pixels));
    }

    // Overwrites whatever was uploaded to levels 1 and below, so it belongs after the upload or
    // the draw that fills level 0. A texture of one level has nothing to fill.
    void filterLowerLevels() override {
        if (levels_ < 2) {
            return;
        }
        shared_->makeCurrent();
        TextureBindingGuard guard;
        LV_GL(glBindTexture(GL_TEXTURE_2D, name_));
        LV_GL(glGenerateMipmap(GL_TEXTURE_2D));
    }

    GLuint name() const { return name_; }

    // GL converts either format to float and has to finish the work that wrote the texture before
    // this returns. The size is widened to size_t before multiplying; 1024 x 1024 needs 4194304
    // floats.
    std::vector<float> readLevel0() const {
        shared_->makeCurrent();
        std::vector<float> pixels(static_cast<size_t>(width_) * height_ * 4);
        TextureBindingGuard guard;
        LV_GL(glBindTexture(GL_TEXTURE_2D, name_));
        LV_GL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
        LV_GL(glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data()));
        return pixels;
    }

private:
    // GL's rule for a level's size is the base size shifted down, but at least 1. For 8 x 2 the
    // width goes 8, 4, 2, 1 while the height goes 2, 1 and then stays at 1.
    int levelWidth(int level) const { return std::max(1, width_ >> level); }
    int levelHeight(int level) const { return std::max(1, height_ >> level); }

    // Like create(): a failure is a result, not a stop.
    bool createFramebuffer() {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        // Stored in the surface at once, so the destructor deletes the framebuffer even when a
        // later step fails.
        surface_.setFramebuffer(framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
        // Attachments may differ in size, but GL draws only inside the area they all cover, so a
        // small target can share the back buffer's depth and a larger one cannot. With a 1280 x
        // 720 back buffer, a 1280 x 800 target takes the branch below.
        GLuint depth = shared_->depth;
        // The back buffer's depth serves every target that fits in it; a larger target (tools
        // and tests only) gets a depth buffer of its own so its whole area can be drawn.
        if (width_ > shared_->depthWidth || height_ > shared_->depthHeight) {
            glGenRenderbuffers(1, &ownDepth_);
            glBindRenderbuffer(GL_RENDERBUFFER, ownDepth_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width_, height_);
            depth = ownDepth_;
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        // Asked while the new framebuffer is still bound; the next line puts the current target's
        // binding back, so creating a texture does not redirect later draws.
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, shared_->current->framebuffer());
        return glGetError() == GL_NO_ERROR && complete;
    }

    std::shared_ptr<Shared> shared_;
    GLuint name_ = 0;
    GLuint ownDepth_ = 0;
    int width_;
    int height_;
    int levels_;
    Format format_;
    GlSurface surface_;
};

// ---------------------------------------------------------------------------------------------
// [buffers]

// Writes go to a CPU copy; unlock hands the whole copy to a freshly orphaned GL buffer, which is
// what a discarding lock means and keeps draws still in flight untouched. The copy goes through
// GL_ARRAY_BUFFER for index buffers too: an element-array binding belongs to the vertex array
// that is bound, and uploading must not change it.
template <class Interface>
class GlBuffer : public Interface {
public:
    // The GL store is allocated with undefined contents. The CPU copy starts as zeros, so a lock
    // and unlock without any writes uploads zeros.
    GlBuffer(std::shared_ptr<Shared> shared, size_t bytes, GLenum usage)
        : shared_(std::move(shared)), shadow_(bytes), usage_(usage) {
        LV_GL(glGenBuffers(1, &name_));
        LV_GL(glBindBuffer(GL_ARRAY_BUFFER, name_));
        LV_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, usage_));
    }
    ~GlBuffer() override {
        if (!shared_->deviceAlive) {
            return;
        }
        shared_->makeCurrent();
        shared_->vertexStateValid = false;
        glDeleteBuffers(1, &name_);
    }
    size_t size() const override { return shadow_.size(); }
    // Hands out the CPU copy itself, whose address stays the same because it is never resized.
    // Draws keep using the previous upload until unlock, and anything written after unlock reaches
    // GL only with the next lock and unlock.
    void* lockDiscard() override {
        if (locked_) {
            if constexpr (kChecks) {
                checkFailed("lockDiscard of a buffer that is locked already (unlock it first)");
            }
            return nullptr;
        }
        locked_ = true;
        return shadow_.data();
    }
    void unlock() override {
        if (!locked_) {
            if constexpr (kChecks) {
                checkFailed("unlock of a buffer that is not locked (lockDiscard first)");
            }
            return;
        }
        locked_ = false;
        shared_->makeCurrent();
        LV_GL(glBindBuffer(GL_ARRAY_BUFFER, name_));
        // glBufferData keeps the buffer's name, so attribute pointers already set to it stay good
        // and vertexStateValid need not be cleared.
        LV_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadow_.size()), shadow_.data(),
                           usage_));
    }
    GLuint name() const { return name_; }

protected:
    std::shared_ptr<Shared> shared_;

private:
    GLuint name_ = 0;
    std::vector<uint8_t> shadow_;
    GLenum usage_;
    bool locked_ = false;
};

class GlVertexBuffer final : public GlBuffer<VertexBuffer> {
public:
    GlVertexBuffer(std::shared_ptr<Shared> shared, size_t bytes)
        : GlBuffer(std::move(shared), bytes, GL_DYNAMIC_DRAW) {}
    // Runs before the GlBuffer destructor, so the pointer is gone before the GL name is. Once the
    // device has died, stream is null already and the test fails.
    ~GlVertexBuffer() override {
        if (shared_->stream == this) {
            shared_->stream = nullptr;
        }
    }
};

class GlIndexBuffer final : public GlBuffer<IndexBuffer> {
public:
    GlIndexBuffer(std::shared_ptr<Shared> shared, size_t bytes)
        : GlBuffer(std::move(shared), bytes, GL_STATIC_DRAW) {}
    ~GlIndexBuffer() override {
        if (shared_->indices == this) {
            shared_->indices = nullptr;
        }
    }
    // Rounds down: a buffer of 10 bytes holds 2 indices.
    size_t indexCount() const { return size() / sizeof(uint32_t); }
};

struct Attribute {
    GLuint location = 0;
    GLint components = 0;
    uint32_t offset = 0;  // bytes from the vertex start
};

// A declaration holds no GL object, so it does not keep its device's context alive (the show
// keeps one in a function-level static that outlives every device).
class GlVertexDeclaration final : public VertexDeclaration {
public:
    GlVertexDeclaration(std::weak_ptr<Shared> shared, std::vector<Attribute> attributes)
        : shared_(std::move(shared)), attributes_(std::move(attributes)) {
        for (const Attribute& a : attributes_) {
            // Finds the end of the furthest attribute, each component being a 4-byte float. Float4
            // at 0 and Float2 at 16 give max(16, 24) = 24. Padding after the last attribute is not
            // counted, so the result can be less than the stride.
            vertexBytes_ =
                std::max(vertexBytes_, a.offset + 4u * static_cast<uint32_t>(a.components));
        }
    }
    ~GlVertexDeclaration() override {
        if (const std::shared_ptr<Shared> shared = shared_.lock()) {
            if (shared->declaration == this) {
                shared->declaration = nullptr;
            }
            // bindVertices compares declarations by address, and a new declaration can be
            // allocated where this one stood; clearing the flag stops it from taking the old
            // attribute layout for the new one's.
            shared->vertexStateValid = false;
        }
    }
    const std::vector<Attribute>& attributes() const { return attributes_; }
    // Bytes of a vertex the attributes read, from its start.
    uint32_t vertexBytes() const { return vertexBytes_; }

private:
    std::weak_ptr<Shared> shared_;
    std::vector<Attribute> attributes_;
    uint32_t vertexBytes_ = 0;
};

// Also the bound for locations: createVertexDeclaration refuses 4 and above, which keeps the
// indexing of used in bindVertices in range.
constexpr GLuint kAttributeCount = 4;  // a_position, a_normal, a_texcoord0, a_texcoord1

// ---------------------------------------------------------------------------------------------
// [device]

GLenum compareFunc(uint32_t value) {
    switch (static_cast<CompareFunc>(value)) {
        case CompareFunc::Never:
            return GL_NEVER;
        case CompareFunc::Less:
            return GL_LESS;
        case CompareFunc::Equal:
            return GL_EQUAL;
        case CompareFunc::LessEqual:
            return GL_LEQUAL;
        case CompareFunc::Greater:
            return GL_GREATER;
        case CompareFunc::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunc::GreaterEqual:
            return GL_GEQUAL;
        case CompareFunc::Always:
            return GL_ALWAYS;
    }
    // Values outside the enum, such as 9, reach this point and get the device's default
    // comparison.
    return GL_LEQUAL;
}

GLenum blendFactor(uint32_t value) {
    switch (static_cast<BlendFactor>(value)) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DestColor:
            return GL_DST_COLOR;
        case BlendFactor::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
    }
    // A value outside the enum falls back to GL_ONE for either side of the blend.
    return GL_ONE;
}

// Counts on Lighting being the last enumerator: its value 7 makes 8 states. A state added after it
// would be refused by setRenderState.
constexpr size_t kStateCount = static_cast<size_t>(RenderState::Lighting) + 1;

// The constructor only takes the context, so until init has succeeded there is no target, no
// vertex array and no render state set in GL. A failed init is cleaned up by the destructor, since
// deleting GL name 0 does nothing.
class GlDevice final : public Device {
public:
    explicit GlDevice(std::unique_ptr<gl::Context> context) : shared_(std::make_shared<Shared>()) {
        shared_->context = std::move(context);
    }

    // The order matters: the GL names go first, while the context is current; then deviceAlive is
    // cleared and the shared pointers are emptied for the objects that outlive the device. shared_
    // is released after this body, and the context goes with it if nothing else holds the record.
    ~GlDevice() override {
        shared_->makeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        glDeleteBuffers(1, &userBuffer_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteFramebuffers(1, &backFramebuffer_);
        glDeleteRenderbuffers(1, &backColor_);
        glDeleteRenderbuffers(1, &shared_->depth);
        shared_->depth = 0;
        shared_->deviceAlive = false;
        shared_->current = nullptr;
        shared_->backBuffer = nullptr;
        shared_->declaration = nullptr;
        shared_->stream = nullptr;
        shared_->indices = nullptr;
    }

    bool init(int width, int height, std::string* error) {
        // Has to come before glClipControl, which exists only in GL 4.5 or with ARB_clip_control.
        if (!gl::contextIsUsable(error)) {
            return false;
        }
        // The show's clip space: y up with +1 at row 0 (the top row, which every target stores
        // first) and depth 0..1.
        LV_GL(glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE));
        shared_->textureStorage =
            epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");

        LV_GL(glGenRenderbuffers(1, &backColor_));
        LV_GL(glBindRenderbuffer(GL_RENDERBUFFER, backColor_));
        LV_GL(glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height));
        LV_GL(glGenRenderbuffers(1, &shared_->depth));
        LV_GL(glBindRenderbuffer(GL_RENDERBUFFER, shared_->depth));
        LV_GL(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height));
        // createFramebuffer compares each new render target with this size to decide whether it
        // can share the depth buffer.
        shared_->depthWidth = width;
        shared_->depthHeight = height;
        LV_GL(glGenFramebuffers(1, &backFramebuffer_));
        LV_GL(glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_));
        LV_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        backColor_));
        LV_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                        shared_->depth));
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            if (error) {
                *error = "the " + std::to_string(width) + " x " + std::to_string(height) +
                         " RGBA8 + D16 back buffer is not a complete framebuffer";
            }
            return false;
        }
        back_ = std::make_unique<GlSurface>(SurfaceDesc{width, height, Format::RGBA8},
                                            backFramebuffer_);
        shared_->backBuffer = back_.get();
        shared_->current = back_.get();
        bindTarget(*back_);

        // A core profile cannot draw without a bound vertex array, so the device keeps one of its
        // own for all its draws.
        LV_GL(glGenVertexArrays(1, &vertexArray_));
        LV_GL(glBindVertexArray(vertexArray_));
        LV_GL(glGenBuffers(1, &userBuffer_));

        // The culled side stays GL_BACK for good; applyState chooses through glFrontFace which
        // winding counts as the back.
        LV_GL(glCullFace(GL_BACK));
        // Dithering is on by default in GL and lets a driver alter the colours it writes depending
        // on the pixel's position.
        LV_GL(glDisable(GL_DITHER));
        LV_GL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
        LV_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
        // The whole record is filled before any of it is applied, because applying SrcBlend also
        // reads DestBlend.
        states_[static_cast<size_t>(RenderState::DepthEnable)] = 1;
        states_[static_cast<size_t>(RenderState::DepthWrite)] = 1;
        states_[static_cast<size_t>(RenderState::DepthFunc)] =
            static_cast<uint32_t>(CompareFunc::LessEqual);
        states_[static_cast<size_t>(RenderState::CullMode)] =
            static_cast<uint32_t>(CullMode::CounterClockwise);
        states_[static_cast<size_t>(RenderState::BlendEnable)] = 0;
        states_[static_cast<size_t>(RenderState::SrcBlend)] =
            static_cast<uint32_t>(BlendFactor::One);
        states_[static_cast<size_t>(RenderState::DestBlend)] =
            static_cast<uint32_t>(BlendFactor::Zero);
        states_[static_cast<size_t>(RenderState::Lighting)] = 1;
        for (size_t i = 0; i < kStateCount; ++i) {
            applyState(static_cast<RenderState>(i));
        }
        return glGetError() == GL_NO_ERROR;
    }

    // -- clears and frames --------------------------------------------------------------------

    void clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) override {
        GLbitfield mask = 0;
        if (flags & ClearTarget) {
            // The colour is packed as alpha, red, green, blue from the top byte down. 0x80FF4000
            // gives red 255/255 = 1, green 64/255 = 0.251, blue 0 and alpha 128/255 = 0.502.
            LV_GL(glClearColor(static_cast<float>((argb >> 16) & 0xffu) / 255.0f,
                               static_cast<float>((argb >> 8) & 0xffu) / 255.0f,
                               static_cast<float>(argb & 0xffu) / 255.0f,
                               static_cast<float>((argb >> 24) & 0xffu) / 255.0f));
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & ClearDepth) {
            LV_GL(glClearDepth(depth));
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & ClearStencil) {
            LV_GL(glClearStencil(static_cast<GLint>(stencil)));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        // Flags of 0, or only bits outside the three, leave the buffers untouched.
        if (!mask) {
            return;
        }
        // A clear writes depth whatever the depth-write state says.
        const bool depthWrite = states_[static_cast<size_t>(RenderState::DepthWrite)] != 0;
        if ((flags & ClearDepth) && !depthWrite) {
            // glClear obeys the depth mask, so with depth writes off it would skip the depth
            // buffer. The mask is opened for the clear and closed again afterwards, which leaves
            // GL equal to states_.
            LV_GL(glDepthMask(GL_TRUE));
        }
        LV_GL(glClear(mask));
        if ((flags & ClearDepth) && !depthWrite) {
            LV_GL(glDepthMask(GL_FALSE));
        }
    }

    void clearRect(int x, int y, int width, int height, uint32_t flags, uint32_t argb, float depth,
                   uint32_t stencil) override {
        // GL rejects negative scissor sizes, and an empty rectangle has nothing to clear.
        if (width <= 0 || height <= 0) {
            return;
        }
        // Window y and storage rows agree: the upper-left clip origin puts the top row at
        // window y = 0, which is also where the storage starts.
        LV_GL(glEnable(GL_SCISSOR_TEST));
        LV_GL(glScissor(x, y, width, height));
        // glClear is limited to the scissor rectangle. The test is turned off again afterwards
        // because it would also cut later draws, full clears and the blit in present.
        clear(flags, argb, depth, stencil);
        LV_GL(glDisable(GL_SCISSOR_TEST));
    }

    void beginScene() override {}
    void endScene() override {}

    void present() override {
        int width = 0;
        int height = 0;
        // Asked afresh for each frame, so a resized window is followed. A headless context reports
        // 0 x 0 and takes the flush branch, as there is nothing to copy to.
        shared_->context->drawableSize(&width, &height);
        if (width > 0 && height > 0) {
            const SurfaceDesc desc = back_->desc();
            const PixelRect to = presentationRect(desc.width, desc.height, width, height);
            LV_GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_));
            LV_GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
            // The bars: whatever the window held before (a larger picture, the window system's
            // own paint) must not show around the picture.
            if (to.width != width || to.height != height) {
                // The clear colour is not put back: clear sets its own before each colour clear.
                LV_GL(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
                LV_GL(glClear(GL_COLOR_BUFFER_BIT));
            }
            // The back buffer holds its top row first; the window's row 0 is its bottom row.
            const bool sameSize = to.width == desc.width && to.height == desc.height;
            // GL counts window rows from the bottom, so the rectangle's position is turned over. A
            // 320 x 180 back buffer in a 640 x 480 window fits as 640 x 360 with to.y = 60, which
            // gives bottom = 480 - 60 - 360 = 60.
            const int bottom = height - to.y - to.height;
            // The destination's y range is given from high to low, which makes the blit flip the
            // picture. In that example source y = 0 goes to window y = 420, the upper edge, and
            // source y = 180 to window y = 60.
            LV_GL(glBlitFramebuffer(0, 0, desc.width, desc.height, to.x, bottom + to.height,
                                    to.x + to.width, bottom, GL_COLOR_BUFFER_BIT,
                                    sameSize ? GL_NEAREST : GL_LINEAR));
            if (!overlay_.empty()) {
                LV_GL(glEnable(GL_SCISSOR_TEST));
                for (const OverlayRect& r : overlay_) {
                    // Overlay rectangles count rows from the top as well: in a window 480 high, y
                    // = 10 with height 20 starts at 480 - 10 - 20 = 450. A scissored clear fills
                    // the rectangle without needing a program or vertices.
                    LV_GL(glScissor(r.rect.x, height - r.rect.y - r.rect.height, r.rect.width,
                                    r.rect.height));
                    LV_GL(glClearColor(static_cast<float>((r.argb >> 16) & 0xFF) / 255.0f,
                                       static_cast<float>((r.argb >> 8) & 0xFF) / 255.0f,
                                       static_cast<float>(r.argb & 0xFF) / 255.0f, 1.0f));
                    LV_GL(glClear(GL_COLOR_BUFFER_BIT));
                }
                LV_GL(glDisable(GL_SCISSOR_TEST));
            }
            shared_->context->swap();
            // Drawing goes back to the target that was in use before the call. The viewport needs
            // no repair, since blits and clears ignore it.
            LV_GL(glBindFramebuffer(GL_FRAMEBUFFER, shared_->current->framebuffer()));
        } else {
            // With no window to swap, the flush still sends the queued commands to the driver.
            LV_GL(glFlush());
        }
    }

    void setPresentOverlay(std::vector<OverlayRect> rects) override { overlay_ = std::move(rects); }

    // -- render states ------------------------------------------------------------------------

    void setRenderState(RenderState state, uint32_t value) override {
        const auto index = static_cast<size_t>(state);
        if (index >= kStateCount) {
            if constexpr (kChecks) {
                checkFailed("setRenderState(" + std::to_string(index) + "): not a render state");
            }
            return;
        }
        // Recorded before it is applied, since applyState reads the value from the record.
        states_[index] = value;
        applyState(state);
    }

    uint32_t renderState(RenderState state) const override {
        const auto index = static_cast<size_t>(state);
        return index < kStateCount ? states_[index] : 0;
    }

    // -- targets ------------------------------------------------------------------------------

    Surface* backBuffer() override { return back_.get(); }
    Surface* renderTarget() override { return shared_->current; }

    void setRenderTarget(Surface* target) override {
        auto* surface = dynamic_cast<GlSurface*>(target);
        // The cast gives null both for nullptr and for a surface of another class, and framebuffer
        // 0 marks a level of a plain texture. Refusing all three leaves the current target in
        // place.
        if (!surface || !surface->framebuffer()) {
            if constexpr (kChecks) {
                checkFailed(target == nullptr
                                ? "setRenderTarget(nullptr): there is no target to draw into"
                                : "setRenderTarget: the surface is not a render target (a level "
                                  "of a texture made without Usage::RenderTarget)");
            }
            return;
        }
        shared_->current = surface;
        bindTarget(*surface);
    }

    // -- resources ----------------------------------------------------------------------------

    int maxTextureSize() override {
        shared_->makeCurrent();
        GLint limit = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        return static_cast<int>(limit);
    }

    std::unique_ptr<Texture> createTexture(int width, int height, int levels, Usage usage,
                                           Format format) override {
        if (width <= 0 || height <= 0 || levels < 0) {
            return nullptr;
        }
        shared_->makeCurrent();
        const int chain = fullChainLevels(width, height);
        // 0 asks for the full chain, and larger requests are cut to it. For 256 x 64 the chain has
        // 9 levels, so 0 and 20 both give 9 while 3 stays 3.
        const int count = levels == 0 ? chain : std::min(levels, chain);
        auto texture = std::make_unique<GlTexture>(shared_, width, height, count, format);
        // On failure the half-made texture is destroyed on return and frees what it had allocated.
        if (!texture->create(usage)) {
            return nullptr;
        }
        return texture;
    }

    std::unique_ptr<VertexBuffer> createVertexBuffer(size_t bytes) override {
        if (bytes == 0) {
            return nullptr;
        }
        shared_->makeCurrent();
        return std::make_unique<GlVertexBuffer>(shared_, bytes);
    }

    std::unique_ptr<IndexBuffer> createIndexBuffer(size_t bytes) override {
        if (bytes == 0) {
            return nullptr;
        }
        shared_->makeCurrent();
        return std::make_unique<GlIndexBuffer>(shared_, bytes);
    }

    std::unique_ptr<VertexDeclaration> createVertexDeclaration(
        std::span<const VertexElement> elements) override {
        std::vector<Attribute> attributes;
        for (const VertexElement& element : elements) {
            Attribute attribute;
            switch (element.usage) {
                // Position and PositionT share location 0. Elements are kept in order, so if two
                // of them name the same location the later one's pointer wins in bindVertices.
                case DeclUsage::Position:
                case DeclUsage::PositionT:
                    attribute.location = 0;
                    break;
                case DeclUsage::Normal:
                    attribute.location = 1;
                    break;
                case DeclUsage::TexCoord:
                    // TexCoord 0 and 1 take locations 2 and 3; index 2 gives 4, which the test
                    // below refuses.
                    attribute.location = 2 + element.usageIndex;
                    break;
            }
            if (element.stream != 0 || attribute.location >= kAttributeCount ||
                (element.usage != DeclUsage::TexCoord && element.usageIndex != 0)) {
                // One unsupported element refuses the whole declaration, so no partial layout is
                // handed out.
                return nullptr;
            }
            attribute.components = element.type == DeclType::Float2   ? 2
                                   : element.type == DeclType::Float3 ? 3
                                                                      : 4;
            attribute.offset = element.offset;
            attributes.push_back(attribute);
        }
        return std::make_unique<GlVertexDeclaration>(shared_, std::move(attributes));
    }

    // -- draws --------------------------------------------------------------------------------

    void setVertexDeclaration(VertexDeclaration* declaration) override {
        // Only remembers the pointer; GL is touched at the next draw. nullptr, or a declaration of
        // another class, unsets it, and canDraw then refuses the draws.
        shared_->declaration = dynamic_cast<GlVertexDeclaration*>(declaration);
    }

    void setStreamSource(VertexBuffer* buffer, uint32_t offsetBytes,
                         uint32_t strideBytes) override {
        // The buffer pointer sits in Shared, where the buffer's destructor can clear it, while
        // offset and stride stay in the device. bindVertices notices a change of any of them at
        // the next draw.
        shared_->stream = dynamic_cast<GlVertexBuffer*>(buffer);
        streamOffset_ = offsetBytes;
        streamStride_ = strideBytes;
    }

    void setIndices(IndexBuffer* indices) override {
        shared_->indices = dynamic_cast<GlIndexBuffer*>(indices);
    }

    void drawPrimitive(Primitive type, uint32_t startVertex, uint32_t primitiveCount) override {
        // canDraw is asked first, so a draw with something missing is reported even when it has 0
        // primitives. The test for 0 also keeps count - 1 below from being taken for an empty
        // draw.
        if (!canDraw("drawPrimitive", true, false) || primitiveCount == 0) {
            return;
        }
        const uint32_t count = static_cast<uint32_t>(vertexCount(type, primitiveCount));
        if constexpr (kChecks) {
            checkStreamHolds("drawPrimitive", uint64_t{startVertex} + count - 1);
        }
        bindVertices(shared_->stream->name(), streamOffset_, streamStride_);
        LV_GL(
            glDrawArrays(mode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count)));
    }

    void drawPrimitiveUP(Primitive type, uint32_t primitiveCount, const void* vertices,
                         uint32_t strideBytes) override {
        if (!canDraw("drawPrimitiveUP", false, false)) {
            return;
        }
        if (!vertices || strideBytes == 0) {
            if constexpr (kChecks) {
                checkFailed(!vertices ? "drawPrimitiveUP without vertices (nullptr)"
                                      : "drawPrimitiveUP with a stride of 0 bytes");
            }
            return;
        }
        if (primitiveCount == 0) {
            return;
        }
        const GLsizei count = vertexCount(type, primitiveCount);
        // Widened before multiplying. Two list triangles of 20-byte vertices are 6 x 20 = 120
        // bytes; glBufferData copies them during the call, so the caller may reuse its memory as
        // soon as this returns.
        const auto bytes = static_cast<GLsizeiptr>(count) * strideBytes;
        LV_GL(glBindBuffer(GL_ARRAY_BUFFER, userBuffer_));
        // Re-specifying the store each draw orphans the previous one, so earlier draws that are
        // still queued keep their vertices.
        LV_GL(glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STREAM_DRAW));
        // The buffer name is the same for each call, so repeated draws with one declaration and
        // stride skip the attribute setup: the pointers refer to the buffer, not to the store that
        // was just replaced.
        bindVertices(userBuffer_, 0, strideBytes);
        LV_GL(glDrawArrays(mode(type), 0, count));
    }

    void drawIndexedPrimitive(Primitive type, uint32_t baseVertex, uint32_t startIndex,
                              uint32_t primitiveCount) override {
        if (!canDraw("drawIndexedPrimitive", true, true) || primitiveCount == 0) {
            return;
        }
        const uint32_t count = static_cast<uint32_t>(vertexCount(type, primitiveCount));
        if constexpr (kChecks) {
            const GlIndexBuffer& indices = *shared_->indices;
            // Tests which slots of the index buffer are read; the vertex numbers stored in them
            // are not looked at. Start 6 with 2 list triangles reads slots 6 to 11 and so needs 12
            // indices. The sum is taken in 64 bits so that it cannot wrap.
            if (uint64_t{startIndex} + count > indices.indexCount()) {
                checkFailed("drawIndexedPrimitive reads indices " + std::to_string(startIndex) +
                            " to " + std::to_string(uint64_t{startIndex} + count - 1) +
                            " of an index buffer of " + std::to_string(indices.indexCount()));
            }
        }
        bindVertices(shared_->stream->name(), streamOffset_, streamStride_);
        // The element-array binding is the vertex array's, and bindVertices bound the device's.
        LV_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shared_->indices->name()));
        // With an element buffer bound, GL takes this pointer as a byte offset into it: start
        // index 6 becomes 24.
        const void* first = reinterpret_cast<const void*>(uintptr_t{startIndex} * sizeof(uint32_t));
        if (baseVertex == 0) {
            LV_GL(glDrawElements(mode(type), static_cast<GLsizei>(count), GL_UNSIGNED_INT, first));
        } else {
            // GL adds baseVertex to each index after reading it, so meshes packed into one stream
            // can keep indices that start at 0.
            LV_GL(glDrawElementsBaseVertex(mode(type), static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                           first, static_cast<GLint>(baseVertex)));
        }
    }

    std::vector<uint8_t> readBackBuffer() override {
        const SurfaceDesc desc = back_->desc();
        std::vector<uint8_t> pixels(static_cast<size_t>(desc.width) * desc.height * 4);
        // Only the read binding moves to the back buffer, and it is put back below, so draws
        // continue into the current target.
        LV_GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_));
        LV_GL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
        // Row 0 of the framebuffer is the top row, so GL's bottom-up read order is top first.
        LV_GL(
            glReadPixels(0, 0, desc.width, desc.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
        LV_GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, shared_->current->framebuffer()));
        return pixels;
    }

    // -- gl access ----------------------------------------------------------------------------

    Shared& shared() const { return *shared_; }

private:
    // Whether a draw has what it reads; `call` names the draw in the message of a failed check.
    bool canDraw(const char* call, bool needStream, bool needIndices) const {
        // The first missing item is named, in the order declaration, stream, indices.
        // drawPrimitiveUP asks for neither of the last two because it brings its own vertices.
        // Builds with checks stop here; others get false and draw nothing.
        const char* missing = nullptr;
        if (!shared_->declaration) {
            missing = "a vertex declaration (setVertexDeclaration)";
        } else if (needStream && !shared_->stream) {
            missing = "a vertex stream (setStreamSource)";
        } else if (needIndices && !shared_->indices) {
            missing = "an index buffer (setIndices)";
        }
        if (missing == nullptr) {
            return true;
        }
        if constexpr (kChecks) {
            checkFailed(std::string(call) + " without " + missing);
        }
        return false;
    }

    // Stops when vertex `last` of stream 0 reaches past the end of its buffer.
    void checkStreamHolds(const char* call, uint64_t last) const {
        // Reading ends after the attributes of the last vertex, not after a full stride. With
        // offset 0, stride 32, last 3 and 24 bytes of attributes, end is 0 + 96 + 24 = 120, so a
        // stream of 120 bytes is enough. last is 64 bits wide, which makes the product 64 bits
        // too.
        const uint64_t end =
            streamOffset_ + last * streamStride_ + shared_->declaration->vertexBytes();
        if (end > shared_->stream->size()) {
            checkFailed(std::string(call) + " reads vertex " + std::to_string(last) +
                        " (bytes up to " + std::to_string(end) + ") of a vertex stream of " +
                        std::to_string(shared_->stream->size()) + " bytes");
        }
    }

    static GLenum mode(Primitive type) {
        return type == Primitive::TriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
    }
    static GLsizei vertexCount(Primitive type, uint32_t primitives) {
        // Neighbours in a strip share two vertices: 2 triangles need 4 vertices as a strip and 6
        // as a list. The draws turn away a count of 0 themselves, because a strip would still give
        // 2 for it.
        return static_cast<GLsizei>(type == Primitive::TriangleStrip ? primitives + 2
                                                                     : primitives * 3);
    }

    // Points the attributes of the declaration at `buffer`; skipped when nothing changed.
    void bindVertices(GLuint buffer, uint32_t offset, uint32_t stride) {
        // Bound every draw: code that uses its own vertex array may not have said so.
        LV_GL(glBindVertexArray(vertexArray_));
        const GlVertexDeclaration* declaration = shared_->declaration;
        // The pointers are reused while declaration, buffer, offset and stride are the same and no
        // buffer or declaration has been destroyed since. The element buffer is not part of this,
        // so drawIndexedPrimitive binds it each time.
        if (shared_->vertexStateValid && boundDeclaration_ == declaration &&
            boundBuffer_ == buffer && boundOffset_ == offset && boundStride_ == stride) {
            return;
        }
        // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the moment of the
        // call, so this binding comes first.
        LV_GL(glBindBuffer(GL_ARRAY_BUFFER, buffer));
        std::array<bool, kAttributeCount> used{};
        for (const Attribute& attribute : declaration->attributes()) {
            used[attribute.location] = true;
            LV_GL(glEnableVertexAttribArray(attribute.location));
            // GL fills components the buffer does not supply with 0 for y and z and 1 for w, so a
            // Float3 position reaches a vec4 attribute with w = 1.
            LV_GL(glVertexAttribPointer(
                attribute.location, attribute.components, GL_FLOAT, GL_FALSE,
                static_cast<GLsizei>(stride),
                reinterpret_cast<const void*>(static_cast<uintptr_t>(offset + attribute.offset))));
        }
        for (GLuint location = 0; location < kAttributeCount; ++location) {
            // A location enabled for the previous declaration would still read through its old
            // pointer; disabled, it gives the shader a constant value instead.
            if (!used[location]) {
                LV_GL(glDisableVertexAttribArray(location));
            }
        }
        shared_->vertexStateValid = true;
        boundDeclaration_ = declaration;
        boundBuffer_ = buffer;
        boundOffset_ = offset;
        boundStride_ = stride;
    }

    uint32_t state(RenderState s) const { return states_[static_cast<size_t>(s)]; }

    // Sends one recorded state to GL. init runs it over the whole record and setRenderState after
    // each change, which is what keeps GL in step with states_.
    void applyState(RenderState s) {
        switch (s) {
            case RenderState::DepthEnable:
                if (state(s)) {
                    LV_GL(glEnable(GL_DEPTH_TEST));
                } else {
                    LV_GL(glDisable(GL_DEPTH_TEST));
                }
                break;
            case RenderState::DepthWrite:
                LV_GL(glDepthMask(state(s) ? GL_TRUE : GL_FALSE));
                break;
            case RenderState::DepthFunc:
                LV_GL(glDepthFunc(compareFunc(state(s))));
                break;
            case RenderState::CullMode:
                // GL culls back faces, so the winding to keep is declared the front: culling
                // counter-clockwise triangles makes clockwise the front. Values outside the enum
                // take the default, counter-clockwise.
                switch (static_cast<CullMode>(state(s))) {
                    case CullMode::None:
                        LV_GL(glDisable(GL_CULL_FACE));
                        break;
                    case CullMode::Clockwise:
                        LV_GL(glEnable(GL_CULL_FACE));
                        LV_GL(glFrontFace(kScreenCounterClockwise));
                        break;
                    case CullMode::CounterClockwise:
                    default:
                        LV_GL(glEnable(GL_CULL_FACE));
                        LV_GL(glFrontFace(kScreenClockwise));
                        break;
                }
                break;
            case RenderState::BlendEnable:
                if (state(s)) {
                    LV_GL(glEnable(GL_BLEND));
                } else {
                    LV_GL(glDisable(GL_BLEND));
                }
                break;
            case RenderState::SrcBlend:
            case RenderState::DestBlend:
                // glBlendFunc sets both factors in one call, so a change of either one sends the
                // other again from the record.
                LV_GL(glBlendFunc(blendFactor(state(RenderState::SrcBlend)),
                                  blendFactor(state(RenderState::DestBlend))));
                break;
            case RenderState::Lighting:
                break;
        }
    }

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<GlSurface> back_;
    GLuint backFramebuffer_ = 0;
    std::vector<OverlayRect> overlay_;  // drawn over each presented picture
    GLuint backColor_ = 0;
    GLuint vertexArray_ = 0;
    // Holds the vertices of drawPrimitiveUP and is refilled by each such draw.
    GLuint userBuffer_ = 0;
    std::array<uint32_t, kStateCount> states_{};

    uint32_t streamOffset_ = 0;  // bytes
    uint32_t streamStride_ = 0;  // bytes

    // These four fields say what the attribute pointers were last set to, and mean something only
    // while vertexStateValid is set. The declaration is compared by address and not followed, so
    // it may name one that has been destroyed.
    const GlVertexDeclaration* boundDeclaration_ = nullptr;
    GLuint boundBuffer_ = 0;
    uint32_t boundOffset_ = 0;
    uint32_t boundStride_ = 0;
};

const GlDevice& asGl(const Device& device) {
    // The cast is unchecked: the reference must be to a GlDevice, the class that makeDevice
    // builds. shared() gives a writable record even from a const device, which useProgram relies
    // on.
    return static_cast<const GlDevice&>(device);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [creation]

namespace gl {

// Takes the context over in every case: on failure it is destroyed with the parameter or with the
// half-made device. The context must be current already, since init issues GL calls straight away.
std::unique_ptr<Device> makeDevice(std::unique_ptr<Context> context, int width, int height,
                                   std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) {
            *error = "the back buffer needs a positive size";
        }
        return nullptr;
    }
    auto device = std::make_unique<GlDevice>(std::move(context));
    if (!device->init(width, height, error)) {
        return nullptr;
    }
    return device;
}

}  // namespace gl

std::unique_ptr<Device> Device::createHeadless(int width, int height, std::string* error) {
    auto context = gl::createSurfacelessContext(error);
    if (!context) {
        return nullptr;
    }
    return gl::makeDevice(std::move(context), width, height, error);
}

// ---------------------------------------------------------------------------------------------
// [gl access]

namespace gl {

unsigned textureName(const Texture* texture) {
    // Null, or a texture of another class, gives 0, which GL treats as no texture.
    const auto* gl = dynamic_cast<const GlTexture*>(texture);
    return gl ? gl->name() : 0;
}

void currentTargetSize(const Device& device, int* width, int* height) {
    // Follows setRenderTarget, so the size has to be asked for again after each change of target.
    const SurfaceDesc desc = asGl(device).shared().current->desc();
    *width = desc.width;
    *height = desc.height;
}

void makeCurrent(Device& device) {
    asGl(device).shared().makeCurrent();
}

void useProgram(Device& device, unsigned program) {
    Shared& shared = asGl(device).shared();
    // The comparison is with the record and not with GL, so a glUseProgram made elsewhere would
    // leave the two apart and a needed bind could be skipped here.
    if (shared.program == program)
        return;
    LV_GL(glUseProgram(program));
    shared.program = program;
}

unsigned boundProgram(const Device& device) {
    return asGl(device).shared().program;
}

std::vector<float> readTextureLevel0(const Texture* texture) {
    const auto* gl = dynamic_cast<const GlTexture*>(texture);
    // Null, or a texture of another class, is answered with an empty vector.
    return gl ? gl->readLevel0() : std::vector<float>{};
}

}  // namespace gl

}  // namespace lv::gpu
