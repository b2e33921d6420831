#version 330 core
// The vignette's red channel filtered at each back-buffer pixel centre, once: the composite then
// fetches its pixel's texel and filters nothing each frame.
uniform sampler2D s3;
in vec2 uv;
out vec4 colour;
void main()
{
    colour = vec4(texture(s3, uv).r);
}
