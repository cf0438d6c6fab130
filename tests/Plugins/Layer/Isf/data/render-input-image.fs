/*{ "ISFVSN": "2.0", "INPUTS": [ { "NAME": "inputImage", "TYPE": "image" } ] }*/
void main()
{
    gl_FragColor = IMG_THIS_PIXEL(inputImage) + vec4(0.25, 0.0, 0.0, 0.0);
}
