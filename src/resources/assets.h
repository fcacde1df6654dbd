// Textures and effects made from pack entries. The objects live until the process ends.
#pragma once

namespace lv::fx {
class Effect;
}
namespace lv::gpu {
class Texture;
}

// A texture from the image entry `name`; nullptr when it does not decode (nothing is bound).
lv::gpu::Texture* textureFromPack(const char* name);

enum class EffectFailure { Ignore, Fatal };
// An effect compiled from the entry `name`. With EffectFailure::Fatal a compile error shows
// "oops!" (caption "OOPS") and exits -1; with Ignore it yields nullptr.
lv::fx::Effect* effectFromPack(const char* name, EffectFailure onFailure);
