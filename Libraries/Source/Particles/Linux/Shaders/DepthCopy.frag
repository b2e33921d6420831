#version 330 core
// Copies the scene depth (s0, z / w in red) into colour and depth; c0.xy one source texel, so the
// sample lands inside a texel rather than on an edge between two.
uniform vec4 pc[16];
uniform sampler2D s0;
in vec2 uv;
out vec4 result;
void main()
{
    float d = texture(s0, uv + 0.5 * pc[0].xy).r;
    result = vec4(d);
    gl_FragDepth = d;
}
