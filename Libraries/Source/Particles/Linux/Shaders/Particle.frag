#version 330 core
// The particle texture (s0) tinted by the vertex colour.
uniform sampler2D s0;
in vec4 vertexColour;
in vec2 uv;
out vec4 result;
void main()
{
    result = texture(s0, uv) * vertexColour;
}
