#version 330 core
// Light pass, lighting per pixel. s0 diffuse, s1 specular, s3 opacity, s4 self-illumination,
// s6 fog ramp; c0 and c3 light colours, c12 ambient, c13 specular exponent, c14 (scene scale,
// shadow texel, fog V), c15 fog colour.
uniform vec4 pc[16];
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s3;
uniform sampler2D s4;
uniform sampler2D s6;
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

vec3 Light(vec3 towards, vec3 n, vec3 v, vec3 diffuse, vec3 specular)
{
    vec3 l = normalize(towards);
    float rv = clamp(dot(reflect(-l, n), v), 0.0, 1.0);
    return diffuse * clamp(dot(n, l), 0.0, 1.0) + specular * (rv > 0.0 ? pow(rv, pc[13].x) : 0.0);
}

void main()
{
    vec3 n = normalize(normalAndFog.xyz);
    vec3 v = normalize(view);
    vec4 diffuse = texture(s0, uv);
    vec3 specular = texture(s1, uv).rgb;
    vec3 lights = pc[0].rgb * Light(light0, n, v, diffuse.rgb, specular) +
                  pc[3].rgb * Light(light1, n, v, diffuse.rgb, specular);
    vec3 lit = diffuse.rgb * pc[12].rgb + lights * ShadowFactor(shadowCoordinate) + texture(s4, uv).rgb;
    float fog = texture(s6, vec2(clamp(normalAndFog.w, 0.0, 1.0), pc[14].z)).r;
    colour = vec4(mix(lit, pc[15].rgb, fog), diffuse.a * texture(s3, opacityUv).r);
}
