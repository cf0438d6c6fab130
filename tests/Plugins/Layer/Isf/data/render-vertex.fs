/*{ "ISFVSN": "2.0", "PASSES": [ { "TARGET": "coords", "FLOAT": true } ] }*/
void main()
{
    gl_FragColor = vec4(vv_FragNormCoord, 0.0, 1.0);
}
