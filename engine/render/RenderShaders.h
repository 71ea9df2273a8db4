/*
 * Holds the shader pairs that the renderer links into programs, from lit meshes to the pixel-space
 * UI. A vertex source hands its outputs to the fragment source it is linked with, so names and
 * types must agree on both sides. The flat colour and vertex colour fragment sources are small
 * shared endings: the latter serves both trails and particles. Uniform names are looked up as
 * strings by the renderer, so renaming one here means changing it there too.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer's passes. Attribute locations here match
// the vertex layouts set up in Renderer.cpp.

namespace engine::shaders {

// Mesh vertices: 0 position, 1 normal, 2 colour, 3 outline normal (smoothed over
// hard edges so the outline hull does not split); per instance: 4..7 model
// matrix columns, 8 colour.
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec4 aTint;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Cofactor matrix: the inverse transpose up to scale, right under any scaling.
  vec3 c0 = aModel0.xyz, c1 = aModel1.xyz, c2 = aModel2.xyz;
  mat3 cofactor = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
  float handedness = dot(c0, cross(c1, c2)) < 0.0 ? -1.0 : 1.0;
  vNormal = cofactor * aNormal * handedness;
  vWorld = world.xyz;
  vColor = aColor * aTint;
  gl_Position = uViewProj * world;
}
)";

// Lights a pixel with a two-colour ambient blended by the normal's height, a wrapped diffuse term,
// a highlight and a pale rim at grazing angles. The wrap lets light reach past the edge: a surface
// side-on to the light (ndl 0) still gets 0.3 / 1.3 = 0.23, and it fades to 0 at ndl -0.3. The
// step() cuts the highlight on faces turned away. Back faces flip their normal, so double-sided
// meshes are lit on both sides.
inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientTop;
uniform vec3 uAmbientBottom;
uniform float uSpecular;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(uCameraPos - vWorld);
  float ndl = dot(n, uToLight);
  // Wrapped diffuse keeps the shadow side soft, as candy-coloured scenes want.
  float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
  vec3 ambient = mix(uAmbientBottom, uAmbientTop, n.y * 0.5 + 0.5);
  vec3 color = vColor.rgb * (ambient + uLightColor * diffuse * 0.62);
  vec3 h = normalize(uToLight + v);
  color += uLightColor * (pow(max(dot(n, h), 0.0), 48.0) * uSpecular * step(0.0, ndl));
  color += vec3(pow(1.0 - max(dot(n, v), 0.0), 4.0) * 0.12);
  if (uFog.y > uFog.x) {
    float f = smoothstep(uFog.x, uFog.y, distance(uCameraPos, vWorld));
    color = mix(color, uFogColor, f);
  }
  fragColor = vec4(color, vColor.a);
}
)";

// The outline hull: the mesh pushed out along its smoothed normals by a width in
// pixels, measured on screen. Width 0 draws the mesh as it is (the stencil mask).
inline constexpr const char* kOutlineVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec3 aOutlineNormal;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
uniform vec2 uViewport;
uniform float uWidthPx;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 clip = uViewProj * model * vec4(aPosition, 1.0);
  if (uWidthPx > 0.0 && clip.w > 0.0) {
    vec3 c0 = aModel0.xyz, c1 = aModel1.xyz, c2 = aModel2.xyz;
    mat3 cofactor = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
    float handedness = dot(c0, cross(c1, c2)) < 0.0 ? -1.0 : 1.0;
    vec3 n = cofactor * aOutlineNormal * handedness;
    vec4 clipN = uViewProj * vec4(n, 0.0);
    // Direction of the normal on screen, in pixels.
    vec2 dir = (clipN.xy - clip.xy / clip.w * clipN.w) * uViewport;
    float len = length(dir);
    if (len > 1e-6) clip.xy += dir / len * (2.0 * uWidthPx) / uViewport * clip.w;
  }
  gl_Position = clip;
}
)";

// One plain colour for the whole draw. Both outline steps use it: while the stencil mask is drawn
// colour writes are off, so uColor only matters for the hull.
inline constexpr const char* kFlatFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Full-screen triangle; each pixel's view direction picks its gradient colour.
inline constexpr const char* kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Rebuilds the view direction by taking the pixel back to the world at the near and far planes and
// subtracting, which works for perspective and orthographic cameras alike. Exponents below 1 make
// the gradient leave the horizon colour quickly: at a height of 0.1 the mix is already 0.1^0.45 =
// 0.35 toward the top colour.
inline constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
  vec4 nearPoint = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 farPoint = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
  float e = dir.y;
  vec3 color = e >= 0.0 ? mix(uHorizon, uTop, pow(clamp(e, 0.0, 1.0), 0.45))
                        : mix(uHorizon, uBottom, pow(clamp(-e, 0.0, 1.0), 0.55));
  fragColor = vec4(color, 1.0);
}
)";

// Trails: coloured vertices already in the world.
inline constexpr const char* kTrailVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Passes the interpolated vertex colour through unlit. A trail's fade comes from the alpha blended
// between its vertices, so no uniform is needed.
inline constexpr const char* kColorFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Particles: the unit square (corners 0..1) per instance, centred and turned to
// face the camera.
inline constexpr const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPositionSize;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aRotation;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec4 vColor;
void main() {
  float c = cos(aRotation), s = sin(aRotation);
  vec2 k = aCorner - 0.5;
  vec2 r = vec2(c * k.x - s * k.y, s * k.x + c * k.y) * aPositionSize.w;
  vec3 world = aPositionSize.xyz + uRight * r.x + uUp * r.y;
  // A little shading by spin so the confetti seems to tumble.
  vColor = vec4(aColor.rgb * (0.8 + 0.2 * abs(cos(aRotation * 1.7))), aColor.a);
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Labels: a textured square placed by a model matrix; the texture holds alpha.
inline constexpr const char* kLabelVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec2 vUv;
void main() {
  vUv = vec2(aCorner.x, 1.0 - aCorner.y);
  gl_Position = uViewProj * uModel * vec4(aCorner, 0.0, 1.0);
}
)";

// Coverage sits in the red channel because the text textures have one channel. Discarding keeps
// empty texels out of the blend; the limit lies just under 1/255 = 0.0039, so the faintest
// coverage step still shows at full alpha.
inline constexpr const char* kLabelFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  float a = texture(uTexture, vUv).r * uColor.a;
  if (a <= 0.003) discard;
  fragColor = vec4(uColor.rgb, a);
}
)";

// UI: pixel-space quads with colour, optional texture, rounded corners.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec3 aShape;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec3 vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// Rounds corners with the signed distance to a rounded box, in pixels, and turns it into a one
// pixel soft edge. With half size 50 x 20 and radius 10, the offset (50, 0) gives d = 0 and
// coverage 0.5, while the corner (50, 20) gives d = 14.1 - 10 = 4.1 and coverage 0. A radius of 0
// skips this and leaves a hard edge.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec3 vShape;
uniform sampler2D uTexture;
uniform bool uAlphaTexture;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  if (uAlphaTexture) t = vec4(1.0, 1.0, 1.0, t.r);
  // vShape: half size and corner radius of the whole rect, vLocal: offset from its centre.
  float radius = vShape.z;
  float coverage = 1.0;
  if (radius > 0.0) {
    vec2 q = abs(vLocal) - vShape.xy + vec2(radius);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    coverage = clamp(0.5 - d, 0.0, 1.0);
  }
  fragColor = vColor * t * vec4(1.0, 1.0, 1.0, coverage);
}
)";

}  // namespace engine::shaders
