/*{ "ISFVSN": "2.0", "PASSES": [ { "TARGET": "coords", "FLOAT": true } ] }*/
void main()
{
    gl_FragColor = vec4(vv_FragNormCoord.x, isf_FragNormCoord.y, gl_FragCoord.x, gl_FragCoord.y);
}
