#version 330 core
// Depth in the red channel, 0 near to 1 far.
in vec4 clip;
out vec4 colour;
void main()
{
    colour = vec4(clip.z / clip.w, 0.0, 0.0, 0.0);
}
