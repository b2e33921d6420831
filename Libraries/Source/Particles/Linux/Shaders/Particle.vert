#version 330 core
// Plain particles: c0-c3 view-projection.
in vec3 position;
in vec4 colour;
in vec2 texCoord0;
uniform vec4 vc[24];
out vec4 vertexColour;
out vec2 uv;
void main()
{
    vec4 p = vec4(position, 1.0);
    gl_Position = DeviceClip(vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3])));
    vertexColour = colour;
    uv = texCoord0;
}
