#version 330 core
// Binomial weights (924, 1287, 286, 13) / 4096, times the intensity in pc[0].x.
uniform vec4 pc[16];
uniform sampler2D s0;
in vec2 uv;
in vec4 near;
in vec4 middle;
in vec4 far;
out vec4 colour;
void main()
{
    vec3 sum = texture(s0, uv).rgb * (924.0 / 4096.0);
    sum += (texture(s0, near.xy).rgb + texture(s0, near.zw).rgb) * (1287.0 / 4096.0);
    sum += (texture(s0, middle.xy).rgb + texture(s0, middle.zw).rgb) * (286.0 / 4096.0);
    sum += (texture(s0, far.xy).rgb + texture(s0, far.zw).rgb) * (13.0 / 4096.0);
    colour = vec4(sum * pc[0].x, 1.0);
}
