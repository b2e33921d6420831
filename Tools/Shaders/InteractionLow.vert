#version 330 core
// Light pass, lighting per vertex. c0-c1 light positions, c4-c7 world-view-projection, c8-c10 world,
// c12 diffuse/specular UV transform, c14 camera position, c16-c19 shadow projection, c20 fog range,
// c21 specular exponent.
// The fog ramp s6 is read here, at pixel c14.z, and its value interpolated: the ramp is linear
// along the fog coordinate, and flat ground, most of the screen, has one coordinate at every vertex.
in vec3 position;
in vec3 normal;
in vec2 texCoord0;
uniform vec4 vc[24];
uniform vec4 pc[16];
uniform sampler2D s6;
out vec2 uv;
out vec4 shadowCoordinate;
out vec2 diffuseFactor;
out vec2 specularFactor;
out float fog;
void main()
{
    vec4 p = vec4(position, 1.0);
    gl_Position = DeviceClip(vec4(dot(p, vc[4]), dot(p, vc[5]), dot(p, vc[6]), dot(p, vc[7])));
    vec4 world = vec4(dot(p, vc[8]), dot(p, vc[9]), dot(p, vc[10]), 1.0);
    shadowCoordinate = vec4(dot(world, vc[16]), dot(world, vc[17]), dot(world, vc[18]), dot(world, vc[19]));
    uv = texCoord0 * vc[12].xy + vc[12].zw;
    vec3 n = normalize(vec3(dot(normal, vc[8].xyz), dot(normal, vc[9].xyz), dot(normal, vc[10].xyz)));
    vec3 v = normalize(vc[14].xyz - world.xyz);
    for (int i = 0; i < 2; ++i)
    {
        vec3 l = normalize(vc[i].xyz - world.xyz);
        diffuseFactor[i] = clamp(dot(n, l), 0.0, 1.0);
        float rv = dot(reflect(-l, n), v);
        specularFactor[i] = rv > 0.0 ? pow(clamp(rv, 0.0, 1.0), vc[21].x) : 0.0;
    }
    float fogFactor = (clamp(world.y, vc[20].x, vc[20].y) - vc[20].z) * vc[20].w;
    fog = texture(s6, vec2(clamp(fogFactor, 0.0, 1.0), pc[14].z)).r;
}
