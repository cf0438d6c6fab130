/*{ "ISFVSN": "2.0", "INPUTS": [ { "NAME": "speed", "TYPE": "float", "DEFAULT": 0.5 } ] }*/
void main()
{
    gl_FragColor = vec4(isf_FragNormCoord.x, isf_FragNormCoord.y, speed, 1.0);
}
