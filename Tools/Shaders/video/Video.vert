#version 330 core
// vc[0] = (offset x, offset y, scale x, scale y) of the full-screen quad.
uniform vec4 vc[24];
in vec3 position;
in vec2 texCoord0;
out vec2 uv;
void main()
{
    gl_Position = DeviceClip(vec4(position.xy * vc[0].zw + vc[0].xy, 0.5, 1.0));
    uv = texCoord0;
}
