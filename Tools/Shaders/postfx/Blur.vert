#version 330 core
// Seven taps along the step in vc[0].xy; each bilinear tap between two texels stands for both, so
// seven reads cover thirteen texels.
uniform vec4 vc[24];
in vec3 position;
in vec2 texCoord0;
out vec2 uv;
out vec4 near;
out vec4 middle;
out vec4 far;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    vec2 step = vc[0].xy;
    uv = texCoord0;
    near = vec4(texCoord0 + 1.3846154 * step, texCoord0 - 1.3846154 * step);
    middle = vec4(texCoord0 + 3.2307692 * step, texCoord0 - 3.2307692 * step);
    far = vec4(texCoord0 + 5.0769229 * step, texCoord0 - 5.0769229 * step);
}
