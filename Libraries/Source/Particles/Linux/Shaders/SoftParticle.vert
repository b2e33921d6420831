#version 330 core
// Soft particles: c0-c3 view-projection, c4-c7 view.
in vec3 position;
in vec4 colour;
in vec2 texCoord0;
uniform vec4 vc[24];
out vec4 vertexColour;
out vec2 uv;
out vec3 viewPosition;
out vec4 screen;
void main()
{
    vec4 p = vec4(position, 1.0);
    vec4 clip = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
    gl_Position = DeviceClip(clip);
    viewPosition = vec3(dot(p, vc[4]), dot(p, vc[5]), dot(p, vc[6]));
    vertexColour = colour;
    uv = texCoord0;
    screen = vec4(clip.x / clip.w, clip.y / clip.w, clip.z, clip.w);
}
