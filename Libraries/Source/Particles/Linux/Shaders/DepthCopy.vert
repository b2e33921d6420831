#version 330 core
// A full-screen quad already in device units.
in vec3 position;
in vec2 texCoord0;
out vec2 uv;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    uv = texCoord0;
}
