#version 330 core
// Light pass, lighting per pixel. s0 diffuse, s1 specular, s3 opacity, s4 self-illumination;
// c0 and c3 light colours, c12 ambient, c13 specular exponent, c14 (scene scale, shadow texel,
// fog V), c15 fog colour. The fog ramp s6 is read by the vertex shader.
uniform vec4 pc[16];
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s3;
uniform sampler2D s4;
in vec4 normalAndFog;
in vec3 view;
in vec2 uv;
in vec2 opacityUv;
in vec4 shadowCoordinate;
in vec3 light0;
in vec3 light1;
in vec3 projector;
out vec4 colour;

// Appended to this source with the variant's SHADOW_TAPS.
float ShadowFactor(vec4 coordinate);

// saturate(reflect(-l, n) . v)^exponent, the reflection's dot product written out as
// 2 (n . l)(n . v) - l . v so that both lights share n . v.
float Specular(float nl, float nv, float lv)
{
    float rv = clamp(2.0 * nl * nv - lv, 0.0, 1.0);
    return rv > 0.0 ? pow(rv, pc[13].x) : 0.0;
}

void main()
{
    vec3 n = normalize(normalAndFog.xyz);
    vec3 v = normalize(view);
    vec3 l0 = normalize(light0);
    vec3 l1 = normalize(light1);
    float nv = dot(n, v);
    float nl0 = dot(n, l0);
    float nl1 = dot(n, l1);
    vec4 diffuse = texture(s0, uv);
    vec3 specular = texture(s1, uv).rgb;
    // The light colours are summed per factor, so each texel is multiplied once for both lights.
    vec3 lights = diffuse.rgb * (pc[0].rgb * clamp(nl0, 0.0, 1.0) + pc[3].rgb * clamp(nl1, 0.0, 1.0)) +
                  specular * (pc[0].rgb * Specular(nl0, nv, dot(l0, v)) + pc[3].rgb * Specular(nl1, nv, dot(l1, v)));
    vec3 lit = diffuse.rgb * pc[12].rgb + lights * ShadowFactor(shadowCoordinate) + texture(s4, uv).rgb;
    colour = vec4(mix(lit, pc[15].rgb, normalAndFog.w), diffuse.a * texture(s3, opacityUv).r);
}
