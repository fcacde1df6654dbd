// platform/gpu: the graphics device over OpenGL 4.5 core (or 3.3 core + ARB_clip_control).
//
// Supports:
//  - a device on an SDL window (windowed at the window's client size, or full screen in a chosen
//    mode and refresh rate), vsync where the display offers it;
//  - a headless device (EGL surfaceless on Mesa) with a back buffer of a given size and a
//    read-back of it as RGBA8 pixels, top row first;
//  - clears, scene brackets, present, the render states below, render target 0, textures (RGBA8
//    and RGBA16F, plain or render-target) with level uploads and a down-filtered mip chain,
//    write-only vertex and (32-bit) index buffers with a discarding lock, vertex declarations,
//    stream 0, triangle list/strip draws from a buffer, from user memory or through indices.
//
// Conventions every caller relies on:
//  - The back buffer is an off-screen RGBA8 colour buffer with a 16-bit depth buffer; present()
//    copies it to the window and swaps. Every render target and every texture stores its top row
//    first, so v = 0 is the top row everywhere.
//  - Clip space is the show's: x right, y up, depth 0..1 (glClipControl), row-vector matrices.
//  - Pre-transformed (PositionT) vertices carry x, y in render-target pixels with pixel centres on
//    integer coordinates: a quad from -0.5 to W - 0.5 covers exactly W pixels.
//  - Default states: depth test on, less-or-equal, depth write on, CullMode::CounterClockwise
//    (triangles wound counter-clockwise on screen are culled), blending off.
//  - One thread uses the device.
//  - Misuse (platform/gpu/checks.h): in builds with checks a draw with no vertex declaration,
//    stream or indices, a draw past the end of its buffers, a render target that is not one, and
//    any GL error stop with a message naming the call; release builds ignore such calls.
//  - A buffer or declaration that is destroyed while set on the device is no longer set.
//
// Vertex attributes reach GLSL by usage: Position/PositionT -> a_position (location 0),
// Normal -> a_normal (1), TexCoord 0 -> a_texcoord0 (2), TexCoord 1 -> a_texcoord1 (3).
//
// Clip setup (what the effect module's GLSL helpers compute):
//  - glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE): normalized y = +1 is row 0 of the target (its
//    top row), x = -1 its left column, depth 0..1. The show's clip space therefore reaches GL
//    unchanged:   vec4 fx_transform(vec4 clip) { return clip; }
//  - Pre-transformed positions (pixels, centres on integers, top row y = 0, z depth 0..1; the
//    w/rhw component is not used), with fx_targetSize the current target's size in pixels:
//        vec4 fx_pretransformed(vec4 p) {
//            return vec4((p.x + 0.5) * 2.0 / fx_targetSize.x - 1.0,
//                        1.0 - (p.y + 0.5) * 2.0 / fx_targetSize.y, p.z, 1.0);
//        }
//    gl::currentTargetSize gives fx_targetSize.
//  - Culling: glCullFace(GL_BACK) with glFrontFace(GL_CW) for CullMode::CounterClockwise and
//    GL_CCW for CullMode::Clockwise. Under the upper-left origin GL's facing follows the clip-space
//    winding, which is the on-screen winding; the device tests check it with real draws.
//  - Effects change states through setRenderState and read them back with renderState, so the
//    device's record and GL agree; draws never change the program in use (the active pass's).
//
// A headless device for a test or tool: Device::createHeadless(320, 180, &error) (a nullptr
// result carries the reason in `error`); no display or window system is needed. Several devices
// may live in one process; gl::makeCurrent switches between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lv::os {
class Window;
}

namespace lv::gpu {

enum class Format { RGBA8, RGBA16F };  // A8R8G8B8 and A16B16G16R16F in the show's terms
enum class Usage { Plain, RenderTarget };

struct SurfaceDesc {
    int width = 0;   // pixels
    int height = 0;  // pixels
    Format format = Format::RGBA8;
};

// Flags of Device::clear.
enum ClearFlags : uint32_t { ClearTarget = 1u, ClearDepth = 2u, ClearStencil = 4u };

enum class CompareFunc { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
// Which on-screen winding is culled. CounterClockwise is the default.
enum class CullMode { None, Clockwise, CounterClockwise };
enum class BlendFactor {
    Zero,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor
};

// Render states and the value each takes (bool states: 0 or 1; others: the enum's value).
enum class RenderState {
    DepthEnable,  // bool
    DepthWrite,   // bool
    DepthFunc,    // CompareFunc
    CullMode,     // CullMode
    BlendEnable,  // bool
    SrcBlend,     // BlendFactor
    DestBlend,    // BlendFactor
    Lighting,     // accepted and ignored: nothing here is fixed-function
};

enum class Primitive { TriangleList, TriangleStrip };

enum class DeclType { Float2, Float3, Float4 };
enum class DeclUsage { Position, PositionT, Normal, TexCoord };
struct VertexElement {
    uint16_t stream = 0;  // only stream 0 is supported
    uint16_t offset = 0;  // bytes from the vertex start
    DeclType type = DeclType::Float4;
    DeclUsage usage = DeclUsage::Position;
    uint8_t usageIndex = 0;  // 0..1 for TexCoord, 0 otherwise
};

class Device;

// A level of a texture, or the back buffer. Owned by its texture or device.
class Surface {
public:
    virtual ~Surface() = default;
    virtual SurfaceDesc desc() const = 0;
};

class Texture {
public:
    virtual ~Texture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int levels() const = 0;
    virtual Format format() const = 0;
    // Level 0 as a surface (a render target when the texture was made with Usage::RenderTarget).
    virtual Surface* surfaceLevel0() = 0;
    // Replaces level `level` with tightly packed pixels, top row first (RGBA8: 4 bytes a pixel;
    // RGBA16F: 4 half floats a pixel).
    virtual void upload(int level, const void* pixels) = 0;
    // Fills levels 1 and down from level 0 with the device's own 2x2 down-filter.
    virtual void filterLowerLevels() = 0;
};

class VertexBuffer {
public:
    virtual ~VertexBuffer() = default;
    virtual size_t size() const = 0;
    // Discarding lock of the whole buffer: returns write-only memory, or nullptr on failure.
    virtual void* lockDiscard() = 0;
    virtual void unlock() = 0;
};

// 32-bit indices into the vertex stream.
class IndexBuffer {
public:
    virtual ~IndexBuffer() = default;
    virtual size_t size() const = 0;  // bytes
    // Discarding lock of the whole buffer: returns write-only memory, or nullptr on failure.
    virtual void* lockDiscard() = 0;
    virtual void unlock() = 0;
};

class VertexDeclaration {
public:
    virtual ~VertexDeclaration() = default;
};

// A rectangle of window pixels, rows counted from the top.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where present() puts a back buffer of sourceWidth x sourceHeight in a window of
// targetWidth x targetHeight: as large as fits with the back buffer's aspect kept, centred,
// the rest black (bars above and below, or left and right). A window of the back buffer's own
// size gets it pixel for pixel.
PixelRect presentationRect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

// A solid rectangle drawn over the presented picture, window pixels.
struct OverlayRect {
    PixelRect rect;
    uint32_t argb = 0xFFFFFFFFu;  // alpha is ignored: the rectangle is opaque
};

struct WindowDeviceParams {
    bool fullscreen = false;
    int width = 0;  // full screen: the mode's size; windowed: ignored (client size)
    int height = 0;
    int refreshRate = 0;  // Hz, full screen only; 0 = the display's default
};

// Where fewer threads can start than Mesa's software rasteriser would ask for (a process or
// thread limit such as prlimit --nproc), tells it how many it may have, unless LP_NUM_THREADS
// is set already: without that it waits for ever on the first draw for a thread that never
// started. Called before every context is made, and by a program before its first window (the
// window's GL library reads the setting when it opens); only the first call probes.
void fitDriverThreadsToLimit();

class Device {
public:
    virtual ~Device() = default;

    // A device on a window. On failure returns nullptr and, when `error` is given, the reason.
    static std::unique_ptr<Device> createForWindow(os::Window& window,
                                                   const WindowDeviceParams& params,
                                                   std::string* error = nullptr);
    // A device with no display (EGL surfaceless); its back buffer is width x height.
    static std::unique_ptr<Device> createHeadless(int width, int height,
                                                  std::string* error = nullptr);

    // Clears the current render target (and the depth buffer in use with it).
    virtual void clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) = 0;
    // Clears only the pixels x..x+width-1, y..y+height-1 of the current render target (rows
    // counted from the top, like every target's storage) and of the depth buffer under them.
    virtual void clearRect(int x, int y, int width, int height, uint32_t flags, uint32_t argb,
                           float depth, uint32_t stencil) = 0;
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    // Copies the back buffer to the window, scaled by presentationRect to the window's size
    // at that moment, then draws the present overlay over it and swaps.
    virtual void present() = 0;
    // Rectangles drawn over every presented picture from now on (empty = none), in window
    // pixels, so they keep their size whatever the picture's scale. The back buffer never holds
    // them: readBackBuffer gives the show's frame alone.
    virtual void setPresentOverlay(std::vector<OverlayRect> rects) = 0;

    virtual void setRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t renderState(RenderState state) const = 0;

    virtual Surface* backBuffer() = 0;
    virtual Surface* renderTarget() = 0;  // render target 0
    // Binds render target 0; the back buffer's 16-bit depth buffer serves every target (it is
    // at least as large as any target the show makes). nullptr, or a surface that is not a
    // render target, is a misuse (see the conventions above).
    virtual void setRenderTarget(Surface* target) = 0;

    // The largest width or height a texture may have (pixels).
    virtual int maxTextureSize() = 0;
    // levels 0 = a full mip chain. nullptr on failure.
    virtual std::unique_ptr<Texture> createTexture(int width, int height, int levels, Usage usage,
                                                   Format format) = 0;
    // A dynamic write-only vertex buffer of `bytes` bytes. nullptr on failure.
    virtual std::unique_ptr<VertexBuffer> createVertexBuffer(size_t bytes) = 0;
    // A write-only buffer of `bytes` bytes of 32-bit indices. nullptr on failure.
    virtual std::unique_ptr<IndexBuffer> createIndexBuffer(size_t bytes) = 0;
    virtual std::unique_ptr<VertexDeclaration> createVertexDeclaration(
        std::span<const VertexElement> elements) = 0;

    virtual void setVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual void setStreamSource(VertexBuffer* buffer, uint32_t offsetBytes,
                                 uint32_t strideBytes) = 0;
    // Draws with the program of the active effect pass.
    virtual void drawPrimitive(Primitive type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual void drawPrimitiveUP(Primitive type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t strideBytes) = 0;
    virtual void setIndices(IndexBuffer* indices) = 0;
    // Draws the primitives of the indices from `startIndex` on; each index is a vertex of
    // stream 0 counted from `baseVertex`.
    virtual void drawIndexedPrimitive(Primitive type, uint32_t baseVertex, uint32_t startIndex,
                                      uint32_t primitiveCount) = 0;

    // The back buffer as RGBA8, top row first (width x height x 4 bytes).
    virtual std::vector<uint8_t> readBackBuffer() = 0;
};

}  // namespace lv::gpu
