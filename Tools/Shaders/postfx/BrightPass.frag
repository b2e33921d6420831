#version 330 core
// Keeps what is brighter than the threshold (pc[0].x), squeezed into 0..1.
uniform vec4 pc[16];
uniform sampler2D s0;
in vec2 uv;
out vec4 colour;
void main()
{
    vec3 c = texture(s0, uv).rgb * 0.18 / (0.001 + pc[0].x);
    c = c * (1.0 + 1.5625 * c);
    c = max(c - 5.0, 0.0);
    colour = vec4(c / (c + 10.0), 1.0);
}
