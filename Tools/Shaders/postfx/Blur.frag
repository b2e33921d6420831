#version 330 core
// Binomial weights (924, 1287, 286, 13) / 4096 at 0, 1.3846154, 3.2307692 and 5.0769229 texels either
// side, times the intensity in pc[0].x. Those seven bilinear taps are the thirteen texels around the
// pixel with weights C(12, 6 + k) / 4096; fetched whole and clamped to the edge as the taps were, they
// cost far less on a software rasteriser than seven filtered reads. Source and target are one size.
uniform vec4 pc[16];
uniform sampler2D s0;
flat in ivec2 direction;
out vec4 colour;

vec3 Pair(ivec2 p, int k, ivec2 last)
{
    return texelFetch(s0, clamp(p + k * direction, ivec2(0), last), 0).rgb +
           texelFetch(s0, clamp(p - k * direction, ivec2(0), last), 0).rgb;
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(s0, 0) - 1;
    vec3 sum = texelFetch(s0, p, 0).rgb * (924.0 / 4096.0);
    sum += Pair(p, 1, last) * (792.0 / 4096.0);
    sum += Pair(p, 2, last) * (495.0 / 4096.0);
    sum += Pair(p, 3, last) * (220.0 / 4096.0);
    sum += Pair(p, 4, last) * (66.0 / 4096.0);
    sum += Pair(p, 5, last) * (12.0 / 4096.0);
    sum += Pair(p, 6, last) * (1.0 / 4096.0);
    colour = vec4(sum * pc[0].x, 1.0);
}
