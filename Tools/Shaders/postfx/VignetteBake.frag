#version 330 core
// The vignette's red channel filtered over the composite quad, as the composite once read it at every
// pixel; kept at a texel a pixel so the composite fetches it instead.
uniform sampler2D s3;
in vec2 uv;
out vec4 colour;
void main()
{
    colour = vec4(texture(s3, uv).r);
}
