// platform/fx: the parser of our effect language (docs/effect-format.md). No GL here: it turns a
// source text into a checked syntax tree that effect.cpp compiles, so it is testable on its own.
//
// Supports: parameters (float, float2, float3, float4, float4x4, arrays of those, texture) with
// initial values and annotations (string, float, int, bool); samplers (texture, filter,
// address); glsl common / vertex / fragment blocks kept as raw text with their line numbers;
// techniques of passes with annotations and render states. Comments // and /* */.
//
// Checks beyond the grammar: duplicate names, a sampler naming no texture parameter, a pass
// naming no vertex or fragment program (or none at all), an initial value with the wrong number
// of floats. Every error carries the 1-based line where it was found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/device.h"

namespace lv::fx::ast {

enum class Type { Float, Float2, Float3, Float4, Float4x4, Texture };

// Floats held by one element of a type (0 for a texture).
inline uint32_t componentCount(Type type) {
    switch (type) {
        case Type::Float:
            return 1;
        case Type::Float2:
            return 2;
        case Type::Float3:
            return 3;
        case Type::Float4:
            return 4;
        case Type::Float4x4:
            return 16;
        case Type::Texture:
            return 0;
    }
    return 0;
}

enum class AnnotationType { String, Float, Int, Bool };

struct Annotation {
    std::string name;
    AnnotationType type = AnnotationType::Float;
    std::string stringValue;  // String
    float floatValue = 0.0f;  // Float (Int and Bool convert here too)
    int32_t intValue = 0;     // Int (Float truncates, Bool is 0 or 1)
    bool boolValue = false;   // Bool (non-zero numbers are true)
    int line = 0;
};

struct Parameter {
    std::string name;
    Type type = Type::Float;
    uint32_t elements = 0;     // array length, 0 for a scalar
    std::vector<float> value;  // componentCount * max(elements, 1) floats; zero when not given
    std::vector<Annotation> annotations;
    int line = 0;
};

enum class Filter { Linear, Point, LinearMip };
enum class Address { Clamp, Wrap, Mirror };

struct Sampler {
    std::string name;
    std::string texture;  // a texture parameter
    Filter filter = Filter::Linear;
    Address address = Address::Wrap;
    int line = 0;
};

enum class BlockKind { Common, Vertex, Fragment };

struct GlslBlock {
    BlockKind kind = BlockKind::Common;
    std::string name;  // empty for common blocks
    std::string text;  // between the braces, verbatim
    int line = 0;      // line of the opening brace, where `text` starts
};

struct StateValue {
    gpu::RenderState state = gpu::RenderState::DepthEnable;
    uint32_t value = 0;  // as gpu::Device::setRenderState takes it
    int line = 0;
};

struct Pass {
    std::string name;  // may be empty
    std::vector<Annotation> annotations;
    std::vector<StateValue> states;  // in source order; a later line for a state wins
    std::string vertex;              // names of glsl vertex / fragment blocks
    std::string fragment;
    int line = 0;
};

struct Technique {
    std::string name;
    std::vector<Pass> passes;
    int line = 0;
};

struct EffectSource {
    std::vector<Parameter> parameters;  // in source order
    std::vector<Sampler> samplers;
    std::vector<GlslBlock> blocks;  // common, vertex and fragment blocks in source order
    std::vector<Technique> techniques;

    const GlslBlock* program(BlockKind kind, std::string_view name) const;
    const Parameter* parameter(std::string_view name) const;
};

struct ParseError {
    int line = 0;
    std::string message;
};

// Parses and checks `text`. On failure returns false and fills `error` (first error only).
bool parseEffect(std::string_view text, EffectSource* out, ParseError* error);

}  // namespace lv::fx::ast
