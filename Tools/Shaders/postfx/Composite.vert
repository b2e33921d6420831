#version 330 core
// Set 1 tiles the noise at a texel a pixel, shifted by the frame's random offset in vc[0].xy.
uniform vec4 vc[24];
in vec3 position;
in vec2 texCoord0;
in vec2 texCoord1;
out vec2 uv;
out vec2 noiseUv;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    uv = texCoord0;
    noiseUv = texCoord1 + vc[0].xy;
}
