// tunnel.fx: the turning tunnel and the tumbling shipment.
//
// A headlamp at the camera and a warm key light (g_LightDiffuse1) light both meshes; the tube
// fades into a warm haze with depth. Surfaces are told apart by their kind (surface_kind.fxh):
// 0 wall panels, 1 ribs, 2 light strips, 3 container shell, 4 container frame (the meshes:
// tools/content/tunnel/tunnel_shapes.h). g_beat (0 to 0.1) flares the light strips and washes
// the tube in light on the song's snare.

#include "transforms.fxh"
#include "surface_kind.fxh"

float4   g_LightDiffuse1 = {1.0, 0.5, 0.25, 1.0};
float4   g_color = {1.0, 0.78, 0.47, 1.0};
float    g_beat = 0.0;

glsl common {
    const vec3 kHaze = vec3(0.10, 0.045, 0.02);

    // A soft line of width w (in the units of x) at every integer of x.
    float seam(float x, float w) {
        float d = abs(fract(x + 0.5) - 0.5);
        return 1.0 - smoothstep(w * 0.5, w, d);
    }
}

glsl fragment fs_tunnel {
    in vec3 v_viewPos;
    in vec3 v_normal;
    in vec2 v_uv;
    out vec4 o_color;
    void main() {
        float kind = fx_surfaceKind(v_uv);
        vec2 local = fx_surfaceLocal(v_uv);
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(-v_viewPos);
        float dist = length(v_viewPos);
        float pulse = clamp(g_beat * 10.0, 0.0, 1.0);   // 1 on the beat, 0 after 500 ms

        vec3 albedo;
        vec3 emissive = vec3(0.0);
        float shininess = 24.0;
        float specular = 0.35;
        if (kind < 0.5) {
            // Wall panels: two panels between ribs, fourteen around the tube, dark seams. The
            // wall's u runs once around the tube, v's local part once along the whole ring,
            // which holds 28 rib intervals.
            float along = local.y * 28.0;
            float around = local.x;
            float grid = max(seam(along * 2.0, 0.05), seam(around * 14.0, 0.07));
            float stain = 0.85 + 0.15 * sin(along * 5.3 + sin(around * 31.0) * 1.7);
            albedo = vec3(0.42, 0.37, 0.33) * stain * (1.0 - 0.7 * grid);
            specular = 0.25 * (1.0 - grid);
        } else if (kind < 1.5) {
            albedo = vec3(0.22, 0.21, 0.21);
            shininess = 48.0;
            specular = 0.8;
        } else if (kind < 2.5) {
            // Light strips: segmented rods that flare on the beat, 56 segments along the ring.
            float gap = seam(local.y * 56.0, 0.12);
            albedo = vec3(0.2);
            emissive = vec3(1.0, 0.62, 0.3) * (1.4 + 5.0 * pulse) * (1.0 - gap);
        } else if (kind < 3.5) {
            // Container shell: painted steel with a lighter band of weathering at the top.
            float weather = smoothstep(0.6, 1.0, local.y) * 0.25;
            albedo = mix(vec3(0.10, 0.42, 0.62), vec3(0.45, 0.42, 0.36), weather);
            specular = 0.6;
            shininess = 20.0;
        } else {
            albedo = vec3(0.16, 0.16, 0.17);
            specular = 0.9;
            shininess = 64.0;
        }

        // Headlamp at the eye plus a warm key from above and behind.
        vec3 keyDir = normalize(vec3(-0.3, 0.8, -0.5));
        float head = max(dot(n, toEye), 0.0);
        float key = max(dot(n, keyDir), 0.0);
        float falloff = 1.0 / (1.0 + 0.35 * dist * dist);
        vec3 light = g_LightDiffuse1.rgb * g_color.rgb;
        // A cool fill from below keeps the shadows from going flat brown.
        float fill = max(-n.y, 0.0) * 0.5 + 0.5 * (1.0 - head);
        vec3 coolFill = vec3(0.05, 0.09, 0.16) * fill;
        vec3 diffuse = albedo * (light * (0.35 * key + 1.6 * head * falloff) + vec3(0.04) + coolFill);
        vec3 h = normalize(toEye + keyDir);
        vec3 shine = light * specular * (pow(max(dot(n, toEye), 0.0), shininess) * falloff * 1.5 +
                                        0.4 * pow(max(dot(n, h), 0.0), shininess));
        // The beat washes the surfaces in warm light, strongest close to the camera.
        vec3 flash = albedo * vec3(1.0, 0.7, 0.45) * pulse * 1.2 * falloff;

        // Cargo catches a rim of the strips' light so it reads against the tube.
        float rim = kind > 2.5 ? pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 3.0) * 0.6 : 0.0;
        vec3 colour = diffuse + shine + flash + emissive + rim * vec3(1.0, 0.7, 0.45);
        float haze = 1.0 - exp(-0.55 * dist);
        o_color = vec4(mix(colour, kHaze * (1.0 + 2.0 * pulse), haze * 0.8), 1.0);
    }
}

technique RenderScene {
    pass p0 {
        vertex = vs_lit;
        fragment = fs_tunnel;
    }
}
