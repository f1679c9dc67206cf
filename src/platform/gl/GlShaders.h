/*
 * GLSL source strings for the renderer's passes: meshes, indirect copies, sky, particles, text and
 * UI. A vertex body and a fragment body meet through their out and in names, so a rename must be
 * made on both sides; the mesh fragment body fits the outputs of the mesh vertex body and of the
 * indirect one. The text and UI fragment bodies use sdfGlyph or uAtlas, which kSdfFunctions
 * declares, so that string has to come before them in the assembled shader. The SKINNED and
 * STORAGE defines select variants of the two mesh vertex bodies.
 */
#pragma once

// GLSL bodies shared by GL 3.3 core and GLES 3.0; gl::Program prepends the version line.
namespace platform::gl::shaders {

// Instanced mesh vertices. With SKINNED, the palette texture holds one instance per row, picked by
// iParams.x, and three texels per bone: the top three rows of its matrix, transposed because GLSL
// builds matrices from columns. Weights are summed as given, so they must add up to 1. The inverse
// transpose keeps normals perpendicular under uneven scale and needs an invertible iModel.
// aColor.a sets how far iColor tints the vertex colour: 0 leaves it alone, 1 multiplies fully. A
// normal of (0, 1, 0) takes its texture coordinates from p.xz.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 4) in vec4 aBones;
layout(location = 5) in vec4 aWeights;
layout(location = 6) in mat4 iModel;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iParams;

uniform mat4 uViewProjection;
uniform int uVertexColors;
uniform sampler2D uPalette;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;

#ifdef SKINNED
mat4 boneMatrix(int bone, int row) {
  vec4 r0 = texelFetch(uPalette, ivec2(bone * 3 + 0, row), 0);
  vec4 r1 = texelFetch(uPalette, ivec2(bone * 3 + 1, row), 0);
  vec4 r2 = texelFetch(uPalette, ivec2(bone * 3 + 2, row), 0);
  return transpose(mat4(r0, r1, r2, vec4(0.0, 0.0, 0.0, 1.0)));
}
#endif

void main() {
  vec4 local = vec4(aPosition, 1.0);
  vec3 normal = aNormal;
#ifdef SKINNED
  int row = int(iParams.x + 0.5);
  mat4 skin = mat4(0.0);
  for (int k = 0; k < 4; ++k) {
    if (aWeights[k] > 0.0) skin += aWeights[k] * boneMatrix(int(aBones[k] + 0.5), row);
  }
  local = skin * local;
  normal = mat3(skin) * normal;
#endif
  vec4 world = iModel * local;
  vWorld = world.xyz;
  vNormal = transpose(inverse(mat3(iModel))) * normal;
  vec3 tinted = mix(vec3(1.0), iColor.rgb, aColor.a);
  vColor = uVertexColors == 1 ? vec4(aColor.rgb * tinted, iColor.a) : iColor;
  // Box mapping in scaled object space: patterns keep their density however the object is sized.
  vec3 scale = vec3(length(iModel[0].xyz), length(iModel[1].xyz), length(iModel[2].xyz));
  vec3 p = local.xyz * scale;
  vec3 n = abs(normal);
  vUv = (n.y >= n.x && n.y >= n.z) ? p.xz : (n.x >= n.z ? p.zy : p.xy);
  gl_Position = uViewProjection * world;
}
)";

// Back faces flip their normal, so open meshes are lit from both sides. uLightDirection points the
// way the light travels and must have unit length, since it goes straight into the dot product.
// The ambient factor runs from 1.0 for a normal facing up to 0.6 for one facing down. Fog is
// linear between the two ends of uFogRange, which must differ: with a range of 10 to 30, a point
// 15 away gets 0.25. Unlit surfaces are fogged too, and alpha is left alone.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;

uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCameraPosition;
uniform int uUnlit;
uniform int uUseTexture;
uniform float uTextureScale;
uniform sampler2D uTexture;

out vec4 fragColor;

void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 albedo = vColor.rgb;
  if (uUseTexture == 1) albedo *= texture(uTexture, vUv * uTextureScale).rgb;
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  // Sky light from above, a dimmer bounce from below: facets stay readable in shadow.
  vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
  vec3 lit = uUnlit == 1 ? albedo : albedo * (ambient + uLightColor * diffuse * 0.7);
  float fog = clamp((length(vWorld - uCameraPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog), vColor.a);
}
)";

// Copies of one mesh placed by "positionBuffer" (xyz offset, w scale per copy): a shader storage
// buffer where the context has them, an instanced attribute otherwise.
inline constexpr const char* kIndirectVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
#ifdef STORAGE
layout(std430, binding = 0) readonly buffer PositionBuffer { vec4 positionBuffer[]; };
#else
layout(location = 6) in vec4 iPosition;
#endif

uniform mat4 uViewProjection;
uniform int uVertexColors;
uniform vec4 uColor;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;

void main() {
#ifdef STORAGE
  vec4 data = positionBuffer[gl_InstanceID];
#else
  vec4 data = iPosition;
#endif
  vec3 world = data.xyz + aPosition * data.w;
  vWorld = world;
  vNormal = aNormal;
  // A little shade per copy keeps a dense crowd from melting into one surface.
  float shade = 0.82 + 0.18 * fract(sin(float(gl_InstanceID) * 12.9898) * 43758.5453);
  vec3 tinted = mix(vec3(1.0), uColor.rgb * shade, aColor.a);
  vColor = uVertexColors == 1 ? vec4(aColor.rgb * tinted, uColor.a) : vec4(uColor.rgb * shade, uColor.a);
  vUv = world.xz;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Needs no vertex buffer: vertex ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle
// that covers the whole viewport without a diagonal seam. Depth 0.9999 lies just in front of the
// far plane, so the sky still passes a less-than test against a depth buffer cleared to 1.
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.9999, 1.0);
}
)";

// Unprojects the pixel at the near and far planes and takes the direction between the two points,
// which needs no camera position. The gradient is pure horizon colour for dir.y at or below about
// -0.094 and pure top colour from about 0.53 up. The square root speeds up the change near the
// horizon: a level view has t = 0.15 and is already 39% top colour.
inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
out vec4 fragColor;
void main() {
  vec4 nearPoint = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
  vec4 farPoint = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
  float t = clamp(dir.y * 1.6 + 0.15, 0.0, 1.0);
  fragColor = vec4(mix(uSkyHorizon, uSkyTop, sqrt(t)), 1.0);
}
)";

// Camera-facing quads built from the vertex id: ids 0 to 3 give the corners in triangle strip
// order, and the attributes must advance per instance. iPositionSize.w is the full edge length,
// hence the factor 0.5, and iParams.x is a rotation in radians. vLocal keeps the unrotated corner,
// so the fragment shape turns with the quad.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iParams;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vLocal;
out vec4 vColor;
flat out int vShape;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  float c = cos(iParams.x), s = sin(iParams.x);
  vec2 r = vec2(c * corner.x - s * corner.y, s * corner.x + c * corner.y) * 0.5 * iPositionSize.w;
  vec3 world = iPositionSize.xyz + uCameraRight * r.x + uCameraUp * r.y;
  vLocal = corner;
  vColor = iColor;
  vShape = int(iParams.y + 0.5);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vLocal;
in vec4 vColor;
flat in int vShape;
out vec4 fragColor;
void main() {
  float alpha = vShape == 0 ? clamp((1.0 - length(vLocal)) * 6.0, 0.0, 1.0) : 1.0;
  if (alpha <= 0.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)";

// Text vertices arrive already placed in world space, so the view-projection is the one transform
// applied.
inline constexpr const char* kTextVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
void main() {
  vUv = aUv;
  vColor = aColor;
  vOutline = aOutline;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Distance-field glyphs: the edge sits at 0.5; the outline widens it towards 0.5 - width.
inline constexpr const char* kSdfFunctions = R"(
uniform sampler2D uAtlas;
vec4 sdfGlyph(vec2 uv, vec4 color, vec4 outline, float outlineWidth) {
  float d = texture(uAtlas, uv).r;
  float w = max(fwidth(d) * 0.7, 0.004);
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  float edge = smoothstep(0.5 - outlineWidth - w, 0.5 - outlineWidth + w, d) * outline.a;
  float alpha = max(fill * color.a, edge);
  vec3 rgb = mix(outline.rgb, color.rgb, alpha > 0.0 ? fill * color.a / alpha : 0.0);
  return vec4(rgb, alpha);
}
)";

// A negative u marks a backing instead of a glyph, so all vertices of a backing need a negative u
// and glyphs must stay at 0 or above. Dividing the ramp by its screen-space change gives a rim
// about one pixel wide at whatever distance the text is seen. For glyphs, the width 0.22 puts the
// outline's edge at a distance value of 0.28.
inline constexpr const char* kTextFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
out vec4 fragColor;
void main() {
  if (vUv.x < 0.0) {
    // A text backing: vUv.y ramps from 0 on the rim to 1 at the centre.
    float rim = clamp(vUv.y / max(fwidth(vUv.y), 1e-5), 0.0, 1.0) * vColor.a;
    if (rim <= 0.003) discard;
    fragColor = vec4(vColor.rgb, rim);
    return;
  }
  vec4 c = sdfGlyph(vUv, vColor, vOutline, 0.22);
  if (c.a <= 0.003) discard;
  fragColor = c;
}
)";

// Takes pixels with the origin at the top left and y downwards, hence the flipped y. On a 720 by
// 1280 screen, (0, 0) maps to (-1, 1) and (720, 1280) to (1, -1).
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vLocal;
out vec4 vColor;
out vec4 vShape;
void main() {
  vLocal = aLocal;
  vColor = aColor;
  vShape = aShape;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// vShape.x picks the shape: 1 and 4 are glyphs, 4 with a lower threshold and so fatter, 2 is an
// ellipse, 3 a pie and the rest rounded boxes. vShape.y is the pie's filled share of a turn or the
// box's corner radius. d is a signed distance in vLocal units, and the last line's one-unit ramp
// smooths the edge by a pixel when those units are pixels. For a box with half size (50, 20) and
// radius 8, the point (50, 0) gives q = (8, -12), d = 0 and half coverage.
inline constexpr const char* kUiFragment = R"(
in vec2 vLocal;
in vec4 vColor;
in vec4 vShape;
out vec4 fragColor;
void main() {
  int kind = int(vShape.x + 0.5);
  if (kind == 1 || kind == 4) {
    float d = texture(uAtlas, vLocal).r;
    float w = max(fwidth(d) * 0.7, 0.004);
    float edge = kind == 1 ? 0.5 : 0.32;
    fragColor = vec4(vColor.rgb, vColor.a * smoothstep(edge - w, edge + w, d));
    return;
  }
  vec2 halfSize = vShape.zw;
  float d;
  if (kind == 2 || kind == 3) {
    d = (length(vLocal / max(halfSize, vec2(0.001))) - 1.0) * min(halfSize.x, halfSize.y);
    if (kind == 3) {
      // Clockwise from the top; y grows downwards on screen.
      float turn = atan(vLocal.x, -vLocal.y) / 6.2831853;
      if (turn < 0.0) turn += 1.0;
      if (turn > vShape.y) discard;
    }
  } else {
    vec2 q = abs(vLocal) - halfSize + vec2(vShape.y);
    d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.y;
  }
  fragColor = vec4(vColor.rgb, vColor.a * clamp(0.5 - d, 0.0, 1.0));
}
)";

}  // namespace platform::gl::shaders
