#version 330 core
// Light pass, lighting per vertex. s0 diffuse, s1 specular, s3 opacity, s4 self-illumination;
// c0 and c3 light colours, c12 ambient, c14 (scene scale, shadow texel, fog V), c15 fog colour.
// The fog ramp s6 is read by the vertex shader.
uniform vec4 pc[16];
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s3;
uniform sampler2D s4;
in vec2 uv;
in vec4 shadowCoordinate;
in vec2 diffuseFactor;
in vec2 specularFactor;
in float fog;
out vec4 colour;

// Appended to this source with the variant's SHADOW_TAPS.
float ShadowFactor(vec4 coordinate);
void main()
{
    vec4 diffuse = texture(s0, uv);
    vec3 specular = texture(s1, uv).rgb;
    vec3 lights = pc[0].rgb * (diffuse.rgb * diffuseFactor[0] + specular * specularFactor[0]) +
                  pc[3].rgb * (diffuse.rgb * diffuseFactor[1] + specular * specularFactor[1]);
    vec3 lit = diffuse.rgb * pc[12].rgb + lights * ShadowFactor(shadowCoordinate) + texture(s4, uv).rgb;
    colour = vec4(mix(lit, pc[15].rgb, fog), diffuse.a * texture(s3, uv).r);
}
