#version 330 core
// Scene plus bloom, then tinted by the two colours in pc[1] and pc[2] and by the vignette. Soft light
// with 0.5 leaves a channel as it is; above it brightens, below it darkens. The vignette in s3 comes
// already filtered at a texel a pixel, in alpha: uv, at pixel centres, picks the pixel's texel.
uniform vec4 pc[16];
uniform sampler2D s0;
uniform sampler2D s2;
uniform sampler2D s3;
in vec2 uv;
in vec2 noiseUv;
out vec4 colour;

// (1 - a) a b + a (1 - (1 - a)(1 - b)), gathered as a + a (1 - a)(2b - 1).
vec3 SoftLight(vec3 a, vec3 b)
{
    return a + a * (1.0 - a) * (2.0 * b - 1.0);
}

void main()
{
    vec3 base = clamp(texture(s0, uv).rgb + texture(s2, uv).rgb, 0.0, 1.0);
    base = SoftLight(base, pc[1].rgb);
    base = SoftLight(base, pc[2].rgb);
    base = SoftLight(base, vec3(texelFetch(s3, ivec2(uv * vec2(textureSize(s3, 0))), 0).a));
    colour = vec4(base, 1.0);
}
