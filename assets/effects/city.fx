// city.fx: the city scene's effect, and the logo overlays drawn over the finished picture.
//
// RenderNoLightAlpha lays a texture with alpha over whatever the target holds (the logos,
// drawn letterboxed after the post-processing chain); RenderNoLight draws it opaque (the
// scene's background). Neither tests nor writes depth.

#include "transforms.fxh"
float4   g_color = {1.0, 1.0, 1.0, 1.0};
float4   g_LightDiffuse1 = {1.0, 0.5, 0.25, 1.0};
float    g_lightAttenuation = 1.0;
float    g_radialSweep = 0.0;
float    g_radialSweepPosition = 0.0;
float    g_cityMultiplier = 1.0;
#include "screen_quad.fxh"

technique RenderNoLight {
    pass p0 {
        depth_test = off; depth_write = off; blend = off; cull = none;
        vertex = vs_quad; fragment = fs_quad;
    }
}

technique RenderNoLightAlpha {
    pass p0 {
        depth_test = off; depth_write = off; cull = none;
        blend = on; src_blend = src_alpha; dest_blend = inv_src_alpha;
        vertex = vs_quad; fragment = fs_quad;
    }
}
