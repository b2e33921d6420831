#version 330 core
// YCbCr planes (one channel each, read as alpha) to RGB with the studio-range coefficients, the 16
// and 128 offsets folded into the constant terms; pc[0] multiplies the result.
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform vec4 pc[16];
in vec2 uv;
out vec4 colour;
void main()
{
    float y = texture(s0, uv).a;
    float cr = texture(s1, uv).a;
    float cb = texture(s2, uv).a;
    float r = 1.16412353515625 * y + 1.595794677734375 * cr - 0.8706550598144531;
    float g = 1.16412353515625 * y - 0.8134765625 * cr - 0.391448974609375 * cb + 0.5297050476074219;
    float b = 1.16412353515625 * y + 2.017822265625 * cb - 1.0816688537597656;
    colour = vec4(r, g, b, 1.0) * pc[0];
}
