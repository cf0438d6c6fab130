/*{ "INPUTS": [ { "NAME": "speed", "TYPE": "float" }, { "NAME": "inputImage", "TYPE": "image" } ] }*/
void main()
{
    gl_FragColor = vec4(isf_FragNormCoord, speed, 1.0);
}
