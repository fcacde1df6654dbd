// A device and an effect that record what the show asks of them, for logic tests without GL.
#pragma once

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fx/effect.h"
#include "platform/gpu/device.h"
#include "render/post_processor.h"

namespace fake {

// Plain data that the owner fills in: Texture for its level 0, Device for its back buffer. Tests
// tell surfaces apart by address, not by description.
struct Surface : lv::gpu::Surface {
    lv::gpu::SurfaceDesc d;
    lv::gpu::SurfaceDesc desc() const override { return d; }
};

// Size and format are read back from level0.d, so the texture and its surface can't disagree. No
// pixels are kept; upload and filterLowerLevels do nothing.
struct Texture : lv::gpu::Texture {
    Surface level0;
    Texture(int w, int h, lv::gpu::Format f) { level0.d = {w, h, f}; }
    int width() const override { return level0.d.width; }
    int height() const override { return level0.d.height; }
    int levels() const override { return 1; }
    lv::gpu::Format format() const override { return level0.d.format; }
    // Points into this texture, so the address is the same on each call and dies with the texture.
    lv::gpu::Surface* surfaceLevel0() override { return &level0; }
    void upload(int, const void*) override {}
    void filterLowerLevels() override {}
};

// Keeps its contents in ordinary memory so that Device::drawPrimitive can copy them out. lockCount
// points at the device's counter, so the device must still exist whenever a buffer is locked.
struct VertexBuffer : lv::gpu::VertexBuffer {
    std::vector<uint8_t> bytes;
    int* lockCount;
    VertexBuffer(size_t n, int* locks) : bytes(n), lockCount(locks) {}
    size_t size() const override { return bytes.size(); }
    // Counts as one upload; tests take the difference in Device::locks around a pass. The old
    // bytes stay in place, so whatever the caller doesn't overwrite is still there at the next
    // draw.
    void* lockDiscard() override {
        ++*lockCount;
        return bytes.data();
    }
    void unlock() override {}
};

struct Declaration : lv::gpu::VertexDeclaration {
    std::vector<lv::gpu::VertexElement> elements;
};

// One DrawPrimitive: the target drawn into and the four vertices the GPU would read.
struct Draw {
    lv::gpu::Surface* target = nullptr;
    // A copy, not a pointer into the buffer, so later uploads leave earlier draws as they were.
    // Tests read the corners as top-left, top-right, bottom-left, bottom-right.
    std::array<PostVertex, 4> quad{};
};

// Keeps just enough state to tell what a draw would use: the current target and the current
// stream. Since current starts out pointing at this object's own back, a copied device would still
// point at the first one's back buffer.
struct Device : lv::gpu::Device {
    Surface back;
    lv::gpu::Surface* current = &back;
    lv::gpu::VertexBuffer* stream = nullptr;
    // Has to be set before the PostProcessor is built, because that is when the targets are
    // created.
    bool failTextures = false;
    int locks = 0;
    int clears = 0;
    std::vector<Draw> draws;
    // One entry per createVertexDeclaration call, kept apart from the returned object so tests can
    // read it whoever owns that object.
    std::vector<std::vector<lv::gpu::VertexElement>> declarations;

    Device(int w, int h) { back.d = {w, h, lv::gpu::Format::RGBA8}; }

    void clear(uint32_t, uint32_t, float, uint32_t) override { ++clears; }
    void clearRect(int, int, int, int, uint32_t, uint32_t, float, uint32_t) override {}
    void beginScene() override {}
    void endScene() override {}
    void present() override {}
    void setPresentOverlay(std::vector<lv::gpu::OverlayRect>) override {}
    void setRenderState(lv::gpu::RenderState, uint32_t) override {}
    uint32_t renderState(lv::gpu::RenderState) const override { return 0; }
    lv::gpu::Surface* backBuffer() override { return &back; }
    lv::gpu::Surface* renderTarget() override { return current; }
    void setRenderTarget(lv::gpu::Surface* target) override {
        // A null target changes nothing: the previous one stays bound and later draws are recorded
        // against it.
        if (target)
            current = target;
    }
    int maxTextureSize() override { return 16384; }
    std::unique_ptr<lv::gpu::Texture> createTexture(int w, int h, int, lv::gpu::Usage,
                                                    lv::gpu::Format f) override {
        // Stands in for a device that can't create the texture; the death test uses it to reach
        // the fatal exit.
        if (failTextures)
            return nullptr;
        return std::make_unique<Texture>(w, h, f);
    }
    std::unique_ptr<lv::gpu::VertexBuffer> createVertexBuffer(size_t n) override {
        // Every buffer shares the one counter, so locks is a total for the device.
        return std::make_unique<VertexBuffer>(n, &locks);
    }
    std::unique_ptr<lv::gpu::VertexDeclaration> createVertexDeclaration(
        std::span<const lv::gpu::VertexElement> e) override {
        declarations.emplace_back(e.begin(), e.end());
        auto d = std::make_unique<Declaration>();
        d->elements.assign(e.begin(), e.end());
        return d;
    }
    void setVertexDeclaration(lv::gpu::VertexDeclaration*) override {}
    // Offset and stride are dropped, so drawPrimitive reads from the first byte of the buffer.
    void setStreamSource(lv::gpu::VertexBuffer* b, uint32_t, uint32_t) override { stream = b; }
    void drawPrimitive(lv::gpu::Primitive, uint32_t, uint32_t) override {
        Draw d;
        d.target = current;
        // The cast holds because buffers for this device come from createVertexBuffer, which makes
        // only this type.
        auto* vb = static_cast<VertexBuffer*>(stream);
        // With no stream bound the quad stays all zeros. Otherwise the buffer must hold at least
        // four PostVertex, as the copy takes that many whatever the draw call asked for.
        if (vb)
            std::memcpy(d.quad.data(), vb->bytes.data(), sizeof(d.quad));
        draws.push_back(d);
    }
    void drawPrimitiveUP(lv::gpu::Primitive, uint32_t, const void*, uint32_t) override {}
    std::unique_ptr<lv::gpu::IndexBuffer> createIndexBuffer(size_t) override { return nullptr; }
    void setIndices(lv::gpu::IndexBuffer*) override {}
    void drawIndexedPrimitive(lv::gpu::Primitive, uint32_t, uint32_t, uint32_t) override {}
    std::vector<uint8_t> readBackBuffer() override { return {}; }
};

// Parameters, annotations and passes as plain tables. Handles are indexes + 1.
struct Effect : lv::fx::Effect {
    struct Annotation {
        std::string name;
        std::string text;
        float value = 0.0f;
    };
    struct Param {
        std::string name;
        lv::fx::ParamType type = lv::fx::ParamType::Float4;
        uint32_t elements = 0;
        uint32_t bytes = 0;
        std::vector<lv::fx::Vec4f> vectors;
        std::vector<uint32_t> annotations;  // indexes into `annotations`
    };
    // Only ever appended to: a handle is a position plus one, so removing or reordering entries
    // would change what handles already given out refer to.
    std::vector<Param> params;
    // One table for parameters and passes alike, so an annotation handle needs no owner to be
    // looked up.
    std::vector<Annotation> annotations;
    std::vector<std::vector<uint32_t>> passes;  // per pass: annotation indexes
    std::map<lv::fx::ParamHandle, lv::gpu::Texture*> textures;
    std::vector<lv::fx::ParamHandle> textureSets;  // every setTexture handle, in order
    int begins = 0;

    // Returns the index, not the handle; find adds the one.
    uint32_t addAnnotation(const std::string& name, const std::string& text, float value) {
        annotations.push_back({name, text, value});
        return static_cast<uint32_t>(annotations.size() - 1);
    }
    // A pixel table of float2 values and, optionally, the float4 table converted from it.
    void addVectors(const std::string& name, uint32_t floatsPerElement,
                    std::vector<lv::fx::Vec4f> values, const std::string& convertFrom = "") {
        Param p;
        p.name = name;
        p.type = floatsPerElement == 2 ? lv::fx::ParamType::Float2 : lv::fx::ParamType::Float4;
        // Must be read before values is moved from below.
        p.elements = static_cast<uint32_t>(values.size());
        // The size as declared, not as stored: two float2 elements give 2 * 2 * 4 = 16 bytes,
        // though each is held as a full Vec4f.
        p.bytes = p.elements * floatsPerElement * 4;
        p.vectors = std::move(values);
        if (!convertFrom.empty())
            p.annotations.push_back(addAnnotation("ConvertPixelsToTexels", convertFrom, 0.0f));
        params.push_back(std::move(p));
    }
    void addTexture(const std::string& name) {
        Param p;
        p.name = name;
        p.type = lv::fx::ParamType::Texture;
        params.push_back(p);
    }
    // One pass per entry: {fScaleX, fScaleY}, 1 meaning no annotation.
    void addPass(float scaleX, float scaleY) {
        std::vector<uint32_t> list;
        if (scaleX != 1.0f)
            list.push_back(addAnnotation("fScaleX", "", scaleX));
        if (scaleY != 1.0f)
            list.push_back(addAnnotation("fScaleY", "", scaleY));
        // Pushed even when empty, since the number of lists is the number of passes that begin
        // reports.
        passes.push_back(list);
    }

    lv::fx::TechniqueHandle techniqueByName(std::string_view name) const override {
        return name == "PostProcess" ? 1 : 0;
    }
    bool setTechnique(lv::fx::TechniqueHandle t) override { return t == 1; }
    lv::fx::PassHandle pass(lv::fx::TechniqueHandle t, uint32_t i) const override {
        // Zero past the last pass, so a caller can count upwards until it gets no handle.
        return t == 1 && i < passes.size() ? i + 1 : 0;
    }
    lv::fx::ParamHandle parameter(uint32_t i) const override {
        return i < params.size() ? i + 1 : 0;
    }
    lv::fx::ParamHandle parameterByName(std::string_view name) const override {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].name == name)
                return static_cast<lv::fx::ParamHandle>(i + 1);
        return 0;
    }
    bool parameterDesc(lv::fx::ParamHandle h, lv::fx::ParamDesc* d) const override {
        // Zero is tested first because h - 1 would wrap around; h equal to the size is the last
        // valid handle.
        if (h == 0 || h > params.size())
            return false;
        const Param& p = params[h - 1];
        *d = {p.name, p.type, p.elements, p.bytes};
        return true;
    }
    // The handle comes from the shared table, not from the place in the list: a list {2, 3} yields
    // handle 3 or 4.
    lv::fx::AnnotationHandle find(const std::vector<uint32_t>& list, std::string_view n) const {
        for (uint32_t a : list)
            if (annotations[a].name == n)
                return a + 1;
        return 0;
    }
    lv::fx::AnnotationHandle paramAnnotation(lv::fx::ParamHandle h,
                                             std::string_view n) const override {
        return h == 0 || h > params.size() ? 0 : find(params[h - 1].annotations, n);
    }
    lv::fx::AnnotationHandle passAnnotation(lv::fx::PassHandle h,
                                            std::string_view n) const override {
        return h == 0 || h > passes.size() ? 0 : find(passes[h - 1], n);
    }
    // Only zero is refused; any other handle must have come from find. An annotation added with
    // text alone still succeeds and gives its stored value.
    bool annotationFloat(lv::fx::AnnotationHandle a, float* v) const override {
        if (a == 0)
            return false;
        *v = annotations[a - 1].value;
        return true;
    }
    bool annotationString(lv::fx::AnnotationHandle a, std::string* v) const override {
        if (a == 0)
            return false;
        *v = annotations[a - 1].text;
        return true;
    }
    bool setFloat(lv::fx::ParamHandle, float) override { return false; }
    bool setVector(lv::fx::ParamHandle, const lv::fx::Vec4f&) override { return false; }
    bool setMatrix(lv::fx::ParamHandle, const float*) override { return false; }
    bool setTexture(lv::fx::ParamHandle h, lv::gpu::Texture* t) override {
        // Logged before the zero check, so a test can catch a caller that passes a missing
        // parameter's handle.
        textureSets.push_back(h);
        if (h == 0)
            return false;
        textures[h] = t;
        return true;
    }
    bool setVectorArray(lv::fx::ParamHandle h, const lv::fx::Vec4f* v, uint32_t n) override {
        if (h == 0 || h > params.size())
            return false;
        // Replaces the whole table, so its length becomes n while the declared elements and bytes
        // stay unchanged.
        params[h - 1].vectors.assign(v, v + n);
        return true;
    }
    bool getFloat(lv::fx::ParamHandle, float*) const override { return false; }
    bool getVector(lv::fx::ParamHandle, lv::fx::Vec4f*) const override { return false; }
    bool getVectorArray(lv::fx::ParamHandle h, lv::fx::Vec4f* v, uint32_t n) const override {
        // Asking for more than is stored fails without writing anything; asking for fewer gives
        // the first n.
        if (h == 0 || h > params.size() || n > params[h - 1].vectors.size())
            return false;
        // All four components are copied even for a Float2 table, which is how the conversion test
        // sees z and w (0.5 and 7) carried over.
        for (uint32_t i = 0; i < n; ++i) v[i] = params[h - 1].vectors[i];
        return true;
    }
    uint32_t begin(uint32_t) override {
        ++begins;
        // The pass count; zero for an effect without addPass calls, such as the tests' Scene.fx.
        return static_cast<uint32_t>(passes.size());
    }
    bool beginPass(uint32_t) override { return true; }
    void endPass() override {}
    void end() override {}
};

}  // namespace fake
