#version 330 core
// Soft particles fade out where they near the scene behind them. c0 (contrast power, unused; distance
// scale; 1 / target width; 1 / target height), c1 depth texel offset, c2-c5 inverse projection;
// s0 the particle texture, s2 the scene depth (z / w in red).
uniform vec4 pc[16];
uniform sampler2D s0;
uniform sampler2D s2;
in vec4 vertexColour;
in vec2 uv;
in vec3 viewPosition;
in vec4 screen;
out vec4 result;
void main()
{
    vec2 depthUv = vec2(screen.x * 0.5 + 0.5, screen.y * -0.5 + 0.5) + pc[1].xy;
    float d = texture(s2, depthUv).r;
    vec4 scene = vec4(0.0, 0.0, d, 1.0);
    float sceneZ = dot(scene, pc[4]) / dot(scene, pc[5]);
    float fade = clamp((sceneZ - viewPosition.z) * pc[0].y, 0.0, 1.0);
    result = texture(s0, uv) * vertexColour;
    result.a *= fade * fade;
}
