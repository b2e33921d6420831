#version 330 core
// Depth pass and shadow map: c0-c3 world-view-projection.
in vec3 position;
uniform vec4 vc[24];
out vec4 clip;
void main()
{
    vec4 p = vec4(position, 1.0);
    clip = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
    gl_Position = DeviceClip(clip);
}
