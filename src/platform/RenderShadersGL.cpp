/*
 * Holds the GLSL that reproduces Direct3D's fixed-function pipeline: one vertex and one fragment
 * source, each compiled in variants. The text has no version line and uses names it does not
 * define, such as PALETTE and uColorStage, so a header must be put in front of it before
 * compiling. The vertex stage places the vertex, lights it if asked and hands two colours and two
 * texture coordinates to the fragment stage, which runs them through up to two texture stages, the
 * specular add and the alpha test. The outputs of the first must match the inputs of the second in
 * name and type.
 */
#include "platform/RenderShadersGL.h"

// RHW wins over BLEND and LIGHTING: such vertices are already in pixels. In an 800 wide viewport
// at 0, x = 0 becomes 2 * 0.5 / 800 - 1 = -0.99875, the first pixel's centre; multiplying by w
// cancels GL's later divide but keeps interpolation perspective-correct. Otherwise depth 0.25 with
// w = 1 becomes 2 * 0.25 - 1 = -0.5. When blending, the last matrix takes what the others leave:
// of two, a weight of 0.3 gives 0.3 and 0.7. Light type 3 is directional and has no range or
// attenuation, type 2 adds the cone, and the rest are treated as point lights.
const char* const g_glVertexShaderSource = R"GLSL(
layout(location = 0) in vec4 aPos;  // x, y, z (and rhw for screen vertices)
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTex0;
layout(location = 5) in vec2 aTex1;
#ifdef BLEND
layout(location = 6) in vec4 aBlendWeights;
layout(location = 7) in vec4 aBlendIndices;
uniform vec4 uPalette[PALETTE * 3];  // the first three columns of each world matrix
uniform int  uBlendCount;            // matrices blended, the last weight being the rest
uniform int  uBlendIndexed;
#endif

uniform mat4  uWorld;
uniform mat4  uViewProj;
uniform vec4  uViewport;    // x, y, width, height in pixels
uniform vec2  uDepthRange;  // minZ, maxZ
uniform mat4  uTexMat[2];
uniform int   uTexTransform[2];
uniform int   uTexCoordIndex[2];
uniform vec4  uClipPlane[6];
uniform int   uClipMask;

uniform int   uLightCount;
uniform vec4  uLightDiffuse[8];
uniform vec4  uLightSpecular[8];
uniform vec4  uLightAmbient[8];
uniform vec4  uLightPos[8];    // position, range
uniform vec4  uLightDir[8];    // direction, type
uniform vec4  uLightAtt[8];    // attenuation 0, 1, 2, falloff
uniform vec4  uLightCone[8];   // cos(theta / 2), cos(phi / 2)
uniform vec4  uMatDiffuse;
uniform vec4  uMatAmbient;
uniform vec4  uMatSpecular;
uniform vec4  uMatEmissive;
uniform float uMatPower;
uniform vec4  uGlobalAmbient;
uniform vec3  uEyePos;
uniform int   uNormalize;
uniform int   uSpecularEnable;
uniform int   uDiffuseSource;
uniform int   uAmbientSource;
uniform int   uHasDiffuse;

out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vTex0;
out vec2 vTex1;
out float gl_ClipDistance[6];

vec2 StageCoord(int stage) {
    vec2 uv = uTexCoordIndex[stage] == 1 ? aTex1 : aTex0;
    if (uTexTransform[stage] != 0) {
        uv = (uTexMat[stage] * vec4(uv, 1.0, 0.0)).xy;
    }
    return uv;
}

void main() {
    vTex0 = StageCoord(0);
    vTex1 = StageCoord(1);
#ifdef RHW
    // Direct3D's pixel centres are whole numbers; GL's lie half a pixel further.
    vec2  ndc = 2.0 * (aPos.xy + 0.5 - uViewport.xy) / uViewport.zw - 1.0;
    float span = uDepthRange.y - uDepthRange.x;
    float z = span != 0.0 ? 2.0 * (aPos.z - uDepthRange.x) / span - 1.0 : -1.0;
    float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
    gl_Position = vec4(ndc * w, z * w, w);
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
    for (int i = 0; i < 6; ++i) {
        gl_ClipDistance[i] = 1.0;
    }
#else
#ifdef BLEND
    vec4  world = vec4(0.0, 0.0, 0.0, 1.0);
    vec3  blendedNormal = vec3(0.0);
    float rest = 1.0;
    for (int i = 0; i < uBlendCount; ++i) {
        float weight = i + 1 < uBlendCount ? aBlendWeights[i] : rest;
        rest -= weight;
        int m = clamp(uBlendIndexed != 0 ? int(aBlendIndices[i] + 0.5) : i, 0, PALETTE - 1);
        vec4 c0 = uPalette[m * 3], c1 = uPalette[m * 3 + 1], c2 = uPalette[m * 3 + 2];
        vec4 p = vec4(aPos.xyz, 1.0);
        world.xyz += weight * vec3(dot(p, c0), dot(p, c1), dot(p, c2));
        blendedNormal += weight * vec3(dot(aNormal, c0.xyz), dot(aNormal, c1.xyz),
                                       dot(aNormal, c2.xyz));
    }
#else
    vec4 world = uWorld * vec4(aPos.xyz, 1.0);
#endif
    vec4 clip = uViewProj * world;
    // Half-pixel shift, rows stored top first, depth 0..w to GL's -w..w.
    clip.x += clip.w / uViewport.z;
    clip.y = -clip.y + clip.w / uViewport.w;
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
    for (int i = 0; i < 6; ++i) {
        gl_ClipDistance[i] = (uClipMask & (1 << i)) != 0 ? dot(world, uClipPlane[i]) : 1.0;
    }
#ifdef LIGHTING
#ifdef BLEND
    vec3 normal = blendedNormal;
#else
    vec3 normal = mat3(uWorld) * aNormal;
#endif
    if (uNormalize != 0 && dot(normal, normal) > 0.0) {
        normal = normalize(normal);
    }
    vec4 matDiffuse = (uDiffuseSource == 1 && uHasDiffuse != 0) ? aDiffuse : uMatDiffuse;
    vec4 matAmbient = (uAmbientSource == 1 && uHasDiffuse != 0) ? aDiffuse : uMatAmbient;
    vec3 ambient = uGlobalAmbient.rgb;
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    vec3 toEye = normalize(uEyePos - world.xyz);
    for (int i = 0; i < uLightCount; ++i) {
        int   type = int(uLightDir[i].w);
        vec3  toLight;
        float atten = 1.0;
        if (type == 3) {
            toLight = -normalize(uLightDir[i].xyz);
        } else {
            vec3  d = uLightPos[i].xyz - world.xyz;
            float dist = length(d);
            if (dist > uLightPos[i].w) {
                continue;
            }
            toLight = dist > 0.0 ? d / dist : vec3(0.0);
            float a = uLightAtt[i].x + uLightAtt[i].y * dist + uLightAtt[i].z * dist * dist;
            atten = a > 0.0 ? 1.0 / a : 1.0;
            if (type == 2) {
                float rho = dot(normalize(uLightDir[i].xyz), -toLight);
                if (rho <= uLightCone[i].y) {
                    atten = 0.0;
                } else if (rho <= uLightCone[i].x) {
                    float range = max(uLightCone[i].x - uLightCone[i].y, 1e-6);
                    atten *= pow((rho - uLightCone[i].y) / range, uLightAtt[i].w);
                }
            }
        }
        ambient += uLightAmbient[i].rgb * atten;
        float ndl = max(dot(normal, toLight), 0.0);
        diffuse += uLightDiffuse[i].rgb * ndl * atten;
        if (uSpecularEnable != 0 && ndl > 0.0) {
            vec3 halfway = normalize(toEye + toLight);
            specular += uLightSpecular[i].rgb * pow(max(dot(normal, halfway), 0.0), uMatPower) *
                        atten;
        }
    }
    vDiffuse = clamp(vec4(uMatEmissive.rgb + matAmbient.rgb * ambient + matDiffuse.rgb * diffuse,
                          matDiffuse.a), 0.0, 1.0);
    vSpecular = clamp(vec4(uMatSpecular.rgb * specular, 0.0), 0.0, 1.0);
#else
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
#endif
#endif
}
)GLSL";

// The first stage whose colour op is 1 ends the loop, its alpha op included; an alpha op of 1 only
// keeps the current alpha. In an argument the low four bits pick the source, 16 inverts it and 32
// then spreads its alpha, in that order: 34 is the texture's alpha in all channels. Results are
// clamped after each stage, so the next starts within 0 to 1. The specular add leaves alpha alone
// and so cannot affect the test, which compares in steps of 255: alpha 0.5 becomes floor(127.5 +
// 0.5) = 128, so uAlphaRef must be on that scale.
const char* const g_glFragmentShaderSource = R"GLSL(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vTex0;
in vec2 vTex1;

// The program's header gives the draw's structure as constants: uHasTex[2], uColorStage[2] and
// uAlphaStage[2] (op, arg 1, arg 2), uAlphaFunc (Direct3D's compare values; 8, always, when the
// test is off) and uSpecularAdd.
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec4  uTFactor;
uniform float uAlphaRef;

out vec4 oColor;

vec4 Arg(int arg, vec4 current, vec4 tex) {
    int  which = arg & 15;
    vec4 v = which == 0 ? vDiffuse
           : which == 1 ? current
           : which == 2 ? tex
           : which == 3 ? uTFactor
           : vSpecular;
    if ((arg & 16) != 0) {
        v = 1.0 - v;
    }
    if ((arg & 32) != 0) {
        v = vec4(v.a);
    }
    return v;
}

vec4 Combine(int op, vec4 a, vec4 b, vec4 current, vec4 tex) {
    if (op == 2) return a;
    if (op == 3) return b;
    if (op == 4) return a * b;
    if (op == 5) return a * b * 2.0;
    if (op == 6) return a * b * 4.0;
    if (op == 7) return a + b;
    if (op == 8) return a + b - 0.5;
    if (op == 9) return (a + b - 0.5) * 2.0;
    if (op == 10) return a - b;
    if (op == 11) return a + b - a * b;
    if (op == 12) return mix(b, a, vDiffuse.a);
    if (op == 13) return mix(b, a, tex.a);
    if (op == 14) return mix(b, a, uTFactor.a);
    if (op == 15) return a + b * (1.0 - tex.a);
    if (op == 16) return mix(b, a, current.a);
    return current;
}

bool AlphaPasses(float alpha) {
    float a = floor(alpha * 255.0 + 0.5);
    if (uAlphaFunc == 1) return false;
    if (uAlphaFunc == 2) return a < uAlphaRef;
    if (uAlphaFunc == 3) return a == uAlphaRef;
    if (uAlphaFunc == 4) return a <= uAlphaRef;
    if (uAlphaFunc == 5) return a > uAlphaRef;
    if (uAlphaFunc == 6) return a != uAlphaRef;
    if (uAlphaFunc == 7) return a >= uAlphaRef;
    return true;
}

void main() {
    vec4 current = vDiffuse;
    for (int stage = 0; stage < 2; ++stage) {
        ivec3 cs = uColorStage[stage];
        if (cs.x == 1) {
            break;
        }
        // A stage without a texture reads white, as Direct3D's fixed function does.
        vec4 tex = uHasTex[stage] == 0 ? vec4(1.0)
                 : stage == 0 ? texture(uTex0, vTex0) : texture(uTex1, vTex1);
        ivec3 as = uAlphaStage[stage];
        vec3 rgb = Combine(cs.x, Arg(cs.y, current, tex), Arg(cs.z, current, tex), current, tex).rgb;
        float alpha = as.x == 1 ? current.a
                    : Combine(as.x, Arg(as.y, current, tex), Arg(as.z, current, tex), current, tex).a;
        current = clamp(vec4(rgb, alpha), 0.0, 1.0);
    }
    if (uSpecularAdd != 0) {
        current.rgb = min(current.rgb + vSpecular.rgb, 1.0);
    }
    if (!AlphaPasses(current.a)) {
        discard;
    }
    oColor = current;
}
)GLSL";
