// The shadow factor of the light pass, appended to its pixel shaders: 1 lit, 0 shadowed.
// SHADOW_TAPS 0 has no shadow map, 1 one filtered comparison, 2 four of them half a texel apart.
// With HARDWARE_SHADOW_TEST the map is a depth texture and the sampler compares and filters; else
// the depth is in the map's red channel and the comparisons are done here. The map is s5;
// pc[14].y is its texel size.
#if HARDWARE_SHADOW_TEST
uniform sampler2DShadow s5;

// Outside the map is lit, as the white border says; the sampler clamps to the edge texels.
float CompareShadow(vec2 uv, float depth)
{
    bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
    return inside ? texture(s5, vec3(uv, depth)) : 1.0;
}
#else
uniform sampler2D s5;

// What a comparison sampler with linear filtering returns: the four nearest texels each tested
// against the reference depth, blended by the position between them. Outside the map is lit, as
// the white border says.
float CompareShadow(vec2 uv, float depth)
{
    ivec2 size = textureSize(s5, 0);
    vec2 texel = uv * vec2(size) - 0.5;
    vec2 base = floor(texel);
    vec2 f = texel - base;
    float lit[4];
    for (int i = 0; i < 4; ++i)
    {
        ivec2 t = ivec2(base) + ivec2(i & 1, i >> 1);
        bool outside = any(lessThan(t, ivec2(0))) || any(greaterThanEqual(t, size));
        lit[i] = outside || depth <= texelFetch(s5, t, 0).r ? 1.0 : 0.0;
    }
    return mix(mix(lit[0], lit[1], f.x), mix(lit[2], lit[3], f.x), f.y);
}
#endif

float ShadowFactor(vec4 coordinate)
{
#if SHADOW_TAPS == 0
    return 1.0;
#else
    vec3 c = coordinate.xyz / coordinate.w;
#if SHADOW_TAPS == 1
    return CompareShadow(c.xy, c.z);
#else
    float h = 0.5 * pc[14].y;
    return 0.25 * (CompareShadow(c.xy + vec2(-h, -h), c.z) + CompareShadow(c.xy + vec2(h, -h), c.z) +
                   CompareShadow(c.xy + vec2(-h, h), c.z) + CompareShadow(c.xy + vec2(h, h), c.z));
#endif
#endif
}
