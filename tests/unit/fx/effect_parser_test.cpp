// The effect language parser, without GL: what it reads from good sources, and where and why it
// refuses bad ones.
#include "platform/fx/effect_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace lv::fx::ast;
using lv::gpu::BlendFactor;
using lv::gpu::CompareFunc;
using lv::gpu::CullMode;
using lv::gpu::RenderState;

// A file in the shape our effects take, with every construct once.
constexpr const char* kFull = R"fx(// a comment at the top
float    g_beat = 0.0;
float4   g_color = {1.0, 0.78, 0.47, 1.0};
float4x4 g_mWorldView;
float2   g_pixelOffsets[4] = { {-1.0, -1.0}, {1.0, -1.0}, {-1.0, 1.0}, {1.0, 1.0} };
float4   g_texelOffsets[4] < string ConvertPixelsToTexels = "g_pixelOffsets"; >;
float    g_strength < string UIName = "strength"; float UIMin = -0.5; int Steps = 4; bool Hidden = true; > = 0.5;
/* a block comment
   over two lines */
texture  g_txScene;
sampler  s_scene { texture = g_txScene; filter = point; address = mirror; }
glsl common {
    vec3 shade(vec3 n) { return vec3(max(dot(n, vec3(0.0, 0.0, -1.0)), 0.0)); }
}
glsl vertex vs_scene {
    in vec3 a_position;   // { a brace in a comment }
    void main() { gl_Position = fx_transform(vec4(a_position, 1.0) * g_mWorldView); }
}
glsl fragment fs_scene {
    out vec4 o_color;
    void main() { o_color = texture(s_scene, vec2(0.5)) * g_color; /* } */ }
}
technique RenderScene {
    pass p0 < float fScaleX = 0.25; float fScaleY = 0.25; > {
        depth_test = on; depth_write = off; depth_func = greater_equal;
        cull = ccw;
        blend = on; src_blend = src_alpha; dest_blend = inv_src_alpha;
        vertex = vs_scene; fragment = fs_scene;
    }
    pass p1 { vertex = vs_scene; fragment = fs_scene; }
}
technique RenderNoLight {
    pass { cull = none; vertex = vs_scene; fragment = fs_scene; }
}
)fx";

// Parses text that is expected to be good and hands back the result. gtest allows a fatal ASSERT
// only in functions returning void, so a refused source marks the test as failed here and the
// caller still gets whatever the parser left behind. The ASSERTs on list sizes in the callers then
// stop a test before it indexes into a list that came back too short.
EffectSource parseOk(const std::string& text) {
    EffectSource source;
    ParseError error;
    EXPECT_TRUE(parseEffect(text, &source, &error))
        << "line " << error.line << ": " << error.message;
    return source;
}

// Goes through kFull's parameters by position: six numeric ones and the texture, which shares
// their list, while the sampler does not count. A declaration added to kFull ahead of these shifts
// the indices and the expected lines with them.
TEST(EffectParser, ParametersTypesArraysAndInitialValues) {
    EffectSource s = parseOk(kFull);
    ASSERT_EQ(s.parameters.size(), 7u);

    const Parameter& beat = s.parameters[0];
    EXPECT_EQ(beat.name, "g_beat");
    EXPECT_EQ(beat.type, Type::Float);
    // Zero elements marks a plain variable and not an array; g_pixelOffsets, declared with [4],
    // answers 4.
    EXPECT_EQ(beat.elements, 0u);
    EXPECT_EQ(beat.line, 2);

    const Parameter& color = s.parameters[1];
    EXPECT_EQ(color.type, Type::Float4);
    // The vectors compare exactly, so 0.78 in the text must round to the same float as the literal
    // 0.78f.
    EXPECT_EQ(color.value, (std::vector<float>{1.0f, 0.78f, 0.47f, 1.0f}));

    const Parameter& matrix = s.parameters[2];
    EXPECT_EQ(matrix.type, Type::Float4x4);
    EXPECT_EQ(matrix.value, std::vector<float>(16, 0.0f));  // no value: zero

    const Parameter& pixels = s.parameters[3];
    EXPECT_EQ(pixels.type, Type::Float2);
    EXPECT_EQ(pixels.elements, 4u);
    // An array's values lie in one flat list, element after element: 4 elements of float2 give 8
    // floats, and the inner braces leave no trace.
    EXPECT_EQ(pixels.value,
              (std::vector<float>{-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}));

    const Parameter& texels = s.parameters[4];
    EXPECT_EQ(texels.elements, 4u);
    // 4 elements of 4 floats each: an array declared without a value still has its full size, as
    // the matrix has its 16.
    EXPECT_EQ(texels.value.size(), 16u);

    // Annotations come before the initial value.
    const Parameter& strength = s.parameters[5];
    // The -0.5 and the 4 inside the annotations must not end up in the value; it is the 0.5 after
    // the closing > that counts.
    EXPECT_EQ(strength.value, std::vector<float>{0.5f});
    EXPECT_EQ(strength.line, 7);

    const Parameter& texture = s.parameters[6];
    EXPECT_EQ(texture.type, Type::Texture);
    EXPECT_EQ(texture.line, 10);  // the block comment's lines are counted
}

TEST(EffectParser, AnnotationsOfEveryType) {
    EffectSource s = parseOk(kFull);
    const std::vector<Annotation>& texels = s.parameters[4].annotations;
    ASSERT_EQ(texels.size(), 1u);
    EXPECT_EQ(texels[0].name, "ConvertPixelsToTexels");
    EXPECT_EQ(texels[0].type, AnnotationType::String);
    // The string is stored without its quotes.
    EXPECT_EQ(texels[0].stringValue, "g_pixelOffsets");

    const std::vector<Annotation>& a = s.parameters[5].annotations;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].type, AnnotationType::String);
    EXPECT_EQ(a[0].stringValue, "strength");
    EXPECT_EQ(a[1].type, AnnotationType::Float);
    EXPECT_FLOAT_EQ(a[1].floatValue, -0.5f);
    EXPECT_EQ(a[2].type, AnnotationType::Int);
    EXPECT_EQ(a[2].intValue, 4);
    // A number answers in more than one field whatever its declared type: the int 4 also reads as
    // 4.0f, and the bool true below as 1.0f.
    EXPECT_FLOAT_EQ(a[2].floatValue, 4.0f);
    EXPECT_EQ(a[3].type, AnnotationType::Bool);
    EXPECT_TRUE(a[3].boolValue);
    EXPECT_FLOAT_EQ(a[3].floatValue, 1.0f);

    // A float annotation beyond the int range still answers as an int, held at the range's end.
    EffectSource big = parseOk("float g < float huge = 1e20; float low = -3e10; >;");
    // 1e20 lies far above 2147483647 and -3e10 below -2147483648. Converting such a float straight
    // to int is undefined in C++, so the limit has to be applied before the conversion. An int
    // annotation of 3e9 is refused instead, as the error cases show.
    EXPECT_EQ(big.parameters[0].annotations[0].intValue, 2147483647);
    // The lowest int is written as a subtraction because the literal 2147483648 does not fit an
    // int, and negating it would give a wider type.
    EXPECT_EQ(big.parameters[0].annotations[1].intValue, -2147483647 - 1);
}

// Blocks are listed in source order whatever their kind, while program() finds one by kind and
// name together. The lines expected are those of the glsl keywords: 12, 15 and 19.
TEST(EffectParser, SamplersAndGlslBlocksWithTheirLines) {
    EffectSource s = parseOk(kFull);
    ASSERT_EQ(s.samplers.size(), 1u);
    EXPECT_EQ(s.samplers[0].name, "s_scene");
    EXPECT_EQ(s.samplers[0].texture, "g_txScene");
    EXPECT_EQ(s.samplers[0].filter, Filter::Point);
    EXPECT_EQ(s.samplers[0].address, Address::Mirror);

    ASSERT_EQ(s.blocks.size(), 3u);
    EXPECT_EQ(s.blocks[0].kind, BlockKind::Common);
    EXPECT_EQ(s.blocks[0].line, 12);
    // The common block has no name to look up, so it is reached by index.
    EXPECT_NE(s.blocks[0].text.find("vec3 shade(vec3 n)"), std::string::npos);
    // Braces inside GLSL comments do not end the block; the text is kept verbatim.
    const GlslBlock* vs = s.program(BlockKind::Vertex, "vs_scene");
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(vs->line, 15);
    // The braces in this comment are balanced, so a plain brace count would get past them too; the
    // harder case is the lone brace in fs_scene.
    EXPECT_NE(vs->text.find("// { a brace in a comment }"), std::string::npos);
    EXPECT_NE(vs->text.find("gl_Position"), std::string::npos);
    const GlslBlock* fs = s.program(BlockKind::Fragment, "fs_scene");
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->line, 19);
    // Were the brace in the comment counted, the depth would go 1 for the block, 2 for main, 1 at
    // the comment and 0 at main's own closing brace. The block would end there, and the text would
    // lack the last brace searched for here.
    EXPECT_NE(fs->text.find("/* } */ }"), std::string::npos);
    // The text starts right after the brace, so its first line is the brace's line.
    EXPECT_EQ(fs->text.substr(0, 5), "\n    ");
}

TEST(EffectParser, TechniquesPassesAndStates) {
    EffectSource s = parseOk(kFull);
    ASSERT_EQ(s.techniques.size(), 2u);
    const Technique& scene = s.techniques[0];
    EXPECT_EQ(scene.name, "RenderScene");
    ASSERT_EQ(scene.passes.size(), 2u);

    const Pass& p0 = scene.passes[0];
    EXPECT_EQ(p0.name, "p0");
    ASSERT_EQ(p0.annotations.size(), 2u);
    EXPECT_EQ(p0.annotations[0].name, "fScaleX");
    EXPECT_FLOAT_EQ(p0.annotations[1].floatValue, 0.25f);
    // The programs are kept by name in fields of their own and not among the states, which is why
    // p0 makes nine assignments but lists seven states.
    EXPECT_EQ(p0.vertex, "vs_scene");
    EXPECT_EQ(p0.fragment, "fs_scene");
    struct Expected {
        RenderState state;
        uint32_t value;
    };
    // In the order p0 writes them, since the list keeps source order. Switches become 1 or 0, and
    // named values the number of the matching enumerator, so one integer field holds them all.
    const Expected expected[] = {
        {RenderState::DepthEnable, 1},
        {RenderState::DepthWrite, 0},
        {RenderState::DepthFunc, static_cast<uint32_t>(CompareFunc::GreaterEqual)},
        {RenderState::CullMode, static_cast<uint32_t>(CullMode::CounterClockwise)},
        {RenderState::BlendEnable, 1},
        {RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha)},
        {RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha)},
    };
    ASSERT_EQ(p0.states.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(p0.states[i].state, expected[i].state) << i;
        EXPECT_EQ(p0.states[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(p0.states[3].line, 26);

    // A pass with no state line changes nothing.
    EXPECT_TRUE(scene.passes[1].states.empty());
    EXPECT_TRUE(scene.passes[1].annotations.empty());

    // A pass may go without a name and then has an empty one. Index 0 needs no check of its own,
    // because a technique with no pass is refused.
    const Pass& unnamed = s.techniques[1].passes[0];
    EXPECT_EQ(unnamed.name, "");
    ASSERT_EQ(unnamed.states.size(), 1u);
    EXPECT_EQ(unnamed.states[0].value, static_cast<uint32_t>(CullMode::None));
}

// Covers the values that kFull leaves out. on, greater_equal, ccw, src_alpha and inv_src_alpha are
// checked through p0 above, and none through the unnamed pass, so a value new to the language
// needs a row here.
TEST(EffectParser, EveryEnumeratedStateValue) {
    struct Case {
        const char* line;
        RenderState state;
        uint32_t value;
    };
    const Case cases[] = {
        {"depth_func = never;", RenderState::DepthFunc, uint32_t(CompareFunc::Never)},
        {"depth_func = less;", RenderState::DepthFunc, uint32_t(CompareFunc::Less)},
        {"depth_func = equal;", RenderState::DepthFunc, uint32_t(CompareFunc::Equal)},
        {"depth_func = less_equal;", RenderState::DepthFunc, uint32_t(CompareFunc::LessEqual)},
        {"depth_func = greater;", RenderState::DepthFunc, uint32_t(CompareFunc::Greater)},
        {"depth_func = not_equal;", RenderState::DepthFunc, uint32_t(CompareFunc::NotEqual)},
        {"depth_func = always;", RenderState::DepthFunc, uint32_t(CompareFunc::Always)},
        {"cull = cw;", RenderState::CullMode, uint32_t(CullMode::Clockwise)},
        {"src_blend = zero;", RenderState::SrcBlend, uint32_t(BlendFactor::Zero)},
        {"src_blend = one;", RenderState::SrcBlend, uint32_t(BlendFactor::One)},
        {"src_blend = src_color;", RenderState::SrcBlend, uint32_t(BlendFactor::SrcColor)},
        {"dest_blend = inv_src_color;", RenderState::DestBlend, uint32_t(BlendFactor::InvSrcColor)},
        {"dest_blend = dest_alpha;", RenderState::DestBlend, uint32_t(BlendFactor::DestAlpha)},
        {"dest_blend = inv_dest_alpha;", RenderState::DestBlend,
         uint32_t(BlendFactor::InvDestAlpha)},
        {"dest_blend = dest_color;", RenderState::DestBlend, uint32_t(BlendFactor::DestColor)},
        {"dest_blend = inv_dest_color;", RenderState::DestBlend,
         uint32_t(BlendFactor::InvDestColor)},
        {"blend = off;", RenderState::BlendEnable, 0},
    };
    for (const Case& c : cases) {
        // Sets the line into the smallest technique that parses. A pass lacking either program is
        // refused, so both are named, and empty glsl blocks are enough to stand for them.
        std::string text = std::string(
                               "glsl vertex v {} glsl fragment f {}\n"
                               "technique T { pass { ") +
                           c.line + " vertex = v; fragment = f; } }";
        EffectSource s = parseOk(text);
        ASSERT_EQ(s.techniques.size(), 1u) << c.line;
        // Exactly one: the vertex and fragment assignments beside the tested line must not be
        // counted as states.
        ASSERT_EQ(s.techniques[0].passes[0].states.size(), 1u) << c.line;
        EXPECT_EQ(s.techniques[0].passes[0].states[0].state, c.state) << c.line;
        EXPECT_EQ(s.techniques[0].passes[0].states[0].value, c.value) << c.line;
    }
}

// The sampler names t a line before the texture is declared, and the pass names v and f before
// their blocks, so an unknown name cannot be refused at the moment it is read.
TEST(EffectParser, LenientForms) {
    // Numbers without a fraction, with exponents or a float suffix; a trailing comma; a
    // matrix written as four rows; samplers and passes that refer forward; semicolons after
    // closing braces.
    EffectSource s = parseOk(
        "float a = 2;\n"
        "float3 b = {1e-1, -2.5E+1, .5f,};\n"
        "float4x4 m = {{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}};\n"
        "sampler s { texture = t; };\n"
        "texture t;\n"
        "technique T { pass { vertex = v; fragment = f; } };\n"
        "glsl vertex v {} glsl fragment f {}\n");
    EXPECT_EQ(s.parameters[0].value, std::vector<float>{2.0f});
    // -2.5E+1 is -25 and .5f is 0.5; the comma before the closing brace adds no fourth value, so
    // the count still fits a float3.
    EXPECT_EQ(s.parameters[1].value, (std::vector<float>{0.1f, -25.0f, 0.5f}));
    EXPECT_EQ(s.parameters[2].value[0], 1.0f);
    // Row 1, column 1 of the nested rows lands at 1 * 4 + 1 = 5, on the diagonal; index 1 is row
    // 0, column 1, off it.
    EXPECT_EQ(s.parameters[2].value[5], 1.0f);
    EXPECT_EQ(s.parameters[2].value[1], 0.0f);
    // Defaults of a sampler that gives only its texture.
    EXPECT_EQ(s.samplers[0].filter, Filter::Linear);
    // The sampler in kFull sets both fields, so the defaults show up only here.
    EXPECT_EQ(s.samplers[0].address, Address::Wrap);
}

// Text holding no declarations is accepted and gives empty lists, whereas a comment that is never
// closed is an error.
TEST(EffectParser, EmptySourceIsAnEffectWithNothing) {
    EffectSource s = parseOk("  // nothing but a comment\n");
    EXPECT_TRUE(s.parameters.empty());
    EXPECT_TRUE(s.techniques.empty());
}

// Each bad source names the line of its fault and a reason a person can act on.
TEST(EffectParser, ErrorsGiveLineAndReason) {
    // The line is counted from 1 within the row's own source. reasonPart is searched for inside
    // the message, so a row pins the telling words and leaves the rest of the wording free.
    struct Case {
        const char* source;
        int line;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"float a = 1.0\nfloat b;", 2, "expected ';'"},
        {"float a;\nint b;", 2, "unknown type or keyword 'int'"},
        {"float4 c = {1, 2, 3};", 1, "needs 4 initial values, found 3"},
        {"float2 o[2] =\n{ {1, 2}, {3} };", 2, "needs 4 initial values, found 3"},
        {"float a[0];", 1, "array length"},
        {"float a[2.5];", 1, "array length"},
        {"float a = {};", 1, "empty initial value"},
        // Braces nested without end would exhaust the stack.
        {"float a =\n{{{{{{{{{1}}}}}}}}};", 2, "nested deeper than 8 braces"},
        {"float a = x;", 1, "expected a number"},
        {"float a;\nfloat4 a;", 2, "'a' is declared twice"},
        {"texture t;\nsampler t { texture = t; }", 2, "declared twice"},
        {"texture t = 1;", 1, "texture has no initial value"},
        {"texture t[2];", 1, "texture arrays"},
        {"float a < string s = 1; >;", 1, "needs a \"string\""},
        {"float a <\nint n = 1.5; >;", 2, "whole number"},
        {"float a < bool b = 1; >;", 1, "true or false"},
        {"float a <\n\nint n = 3e9; >;", 3, "annotation 'n' is 3e9, outside the range of an int"},
        {"float a < int n = -2147483904; >;", 1, "outside the range of an int"},
        {"float a < float f = 1e39; >;", 1, "'1e39' is outside the range of a float"},
        {"float a = 1e40;", 1, "outside the range of a float"},
        {"float a < double d = 1; >;", 1, "unknown annotation type 'double'"},
        {"float a < float d = 1; float d = 2; >;", 1, "annotation 'd' twice"},
        {"float a < string s = \"open\n; >;", 1, "string not closed"},
        {"texture t;\nsampler s {\n texture = t;\n filter = bilinear; }", 4,
         "unknown filter 'bilinear'"},
        {"texture t;\nsampler s { texture = t; address = border; }", 2,
         "unknown address mode 'border'"},
        {"texture t;\nsampler s { texture = t; lod = 1; }", 2, "unknown sampler field 'lod'"},
        {"sampler s {\n filter = point; }", 1, "names no texture"},
        {"float g;\nsampler s {\n texture = g; }", 3, "'g' is not a texture parameter"},
        {"glsl geometry g { }", 1, "expected common, vertex or fragment"},
        {"glsl vertex v {\n void main() {\n", 1, "glsl block has no closing '}'"},
        {"glsl vertex v {}\nglsl fragment v {}", 2, "'v' is declared twice"},
        {"/* never\nclosed", 1, "unterminated /* comment"},
        {"float a;\n@", 2, "unexpected character '@'"},
        {"technique T {\n}", 1, "technique 'T' has no pass"},
        {"glsl vertex v {}\nglsl fragment f {}\ntechnique T { pass { vertex = v; fragment = f; } "
         "}\n"
         "technique T { pass { vertex = v; fragment = f; } }",
         4, "technique 'T' is declared twice"},
        {"technique T {\n  pass p {\n    fragment = f; } }\nglsl fragment f {}", 2,
         "pass 'p' has no vertex program"},
        {"technique T {\n  pass {\n    vertex = v; } }\nglsl vertex v {}", 2,
         "pass has no fragment program"},
        {"glsl fragment f {}\ntechnique T { pass {\n  vertex = missing;\n  fragment = f; } }", 3,
         "'missing' is not a glsl vertex block"},
        {"glsl vertex v {}\ntechnique T { pass {\n  vertex = v;\n  fragment = v; } }", 4,
         "'v' is not a glsl fragment block"},
        {"glsl vertex v {} glsl fragment f {}\ntechnique T { pass {\n depth_test = maybe;\n"
         " vertex = v; fragment = f; } }",
         3, "takes on or off"},
        {"glsl vertex v {} glsl fragment f {}\ntechnique T { pass {\n depth_func = lequal; "
         "vertex = v; fragment = f; } }",
         3, "unknown value 'lequal'"},
        {"glsl vertex v {} glsl fragment f {}\ntechnique T { pass {\n cull = both; vertex = v; "
         "fragment = f; } }",
         3, "unknown value 'both' (none, cw or ccw)"},
        {"glsl vertex v {} glsl fragment f {}\ntechnique T { pass {\n\n stencil = on; } }", 4,
         "unknown pass state 'stencil'"},
        {"glsl vertex v {} glsl fragment f {}\ntechnique T { pass {\n vertex = v }\n}", 3,
         "expected ';' after the pass state 'vertex'"},
        {"technique T {\n  float a;\n}", 2, "expected 'pass'"},
        {"float a", 1, "found end of file"},
    };
    // Two rows rest on arithmetic. float2 o[2] needs 2 * 2 = 4 values and gets 3. The int
    // -2147483904 is 256 below the lowest int, which is the next value a float can hold there, so
    // it remains out of range even when read as a float.
    for (const Case& c : cases) {
        // Made anew for each row, so no declaration, line or message carries over from the row
        // before.
        EffectSource source;
        ParseError error;
        // Nothing here indexes into the result, so plain EXPECTs suffice and one failing row does
        // not hide the ones after it.
        EXPECT_FALSE(parseEffect(c.source, &source, &error)) << c.source;
        EXPECT_EQ(error.line, c.line) << c.source << "\n  message: " << error.message;
        EXPECT_NE(error.message.find(c.reasonPart), std::string::npos)
            << c.source << "\n  message: " << error.message;
    }
}

}  // namespace
