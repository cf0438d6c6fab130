// Complete units of the shader dialect shared by the parser and printer
// tests: vertex and fragment shaders, structs with bases, member functions and
// interfaces, control flow and every operator.
#pragma once

namespace dialect_corpus
{

inline constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
uniform mat4 modelViewProjection;
smooth out vec2 var_texCoord;
flat out int var_instance;
invariant out vec4 var_color;

void main()
{
    var_texCoord = texCoord * vec2(1.0, -1.0) + vec2(0.0, 1.0);
    var_instance = 0;
    gl_Position = modelViewProjection * vec4(position, 1.0);
}
)";

inline constexpr const char* kFragmentShader = R"(
precision highp float;
uniform sampler2D image;
uniform float gain[4];
in vec2 var_texCoord;
out vec4 fragColor;

const float kWeights[3] = float[3](0.25, 0.5, 0.25);

vec3 tone(in vec3 c, const float exposure)
{
    return c / (c + vec3(exposure));
}

void main(void)
{
    vec4 c = texture(image, var_texCoord);
    if (c.a < 0.5)
        discard;
    fragColor = vec4(tone(c.rgb, gain[0]), 1.0);
}
)";

inline constexpr const char* kStructs = R"(
struct Light { vec3 position : POSITION; vec3 color; float intensity; };
interface Shape { float distance(vec3 p); };
interface Solid : Shape { vec3 normal(vec3 p); };
struct Sphere : Solid {
    vec3 center;
    float radius;
    float distance(vec3 p) { return length(p - center) - radius; }
    vec3 normal(vec3 p) { return normalize(p - center); }
    void grow(inout float amount, const in float factor, float weights[]);
};
struct { float x; } anonymous;
uniform Sphere spheres[2];
uniform Globals { mat4 view; mat4 projection; } globals;
layout(std140) uniform Lights { Light lights[8]; };

float sceneDistance(vec3 p)
{
    Sphere s = spheres[0];
    return min(s.distance(p), spheres[1].distance(p));
}
)";

inline constexpr const char* kControlFlow = R"(
int count(int n, float limit)
{
    int total = 0, i;
    for (i = 0; i < n; i++) { total += i; }
    for (int j = 0; j < n; ++j) total -= j;
    for (;;) { break; }
    for (int k = 0; ; k++) { if (k > 3) break; else continue; }
    while (total > 100) total /= 2;
    while (bool done = total < 0) { total = -total; }
    do { total--; } while (total > limit);
    switch (n) {
        case 0: total = 1; break;
        case 1:
        default: total = 2;
    }
    switch (n) { }
    { }
    ;
    return total;
}
)";

inline constexpr const char* kOperators = R"(
void operators(inout int a, inout int b, inout bool p, inout bool q, inout float x, inout uint u)
{
    a = a + b - a * b / b % 3;
    a = a << 1 >> 2;
    p = a < b || a > b && a <= b ^^ a >= b;
    p = a == b != p;
    a = a & b | a ^ b;
    a = ~a; p = !p; x = -x; x = +x;
    a++; a--; ++a; --a;
    a += 1; a -= 1; a *= 2; a /= 2; a %= 2;
    a <<= 1; a >>= 1; a &= 3; a |= 4; a ^= 5;
    x = p ? x : 1.5e-3;
    u = 0x1Fu + 017u;
    a = (a, b), a;
    vec4 v = vec4(1.0);
    v.xy = v.zw;
    v[0] = v[a + 1];
    x = float(a) + radians(x) + dot(v.xyz, vec3(0.5));
    q = true; p = false;
    x = x - 1.0;
    p = a != -b;
    { vec3 a = v.xyz; p = a == vec3(1.0); }
}
)";

} // namespace dialect_corpus
