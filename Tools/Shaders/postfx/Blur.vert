#version 330 core
// The step in vc[0].xy is one texel of the source along one axis: only that axis goes on.
uniform vec4 vc[24];
in vec3 position;
flat out ivec2 direction;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    direction = ivec2(notEqual(vc[0].xy, vec2(0.0)));
}
