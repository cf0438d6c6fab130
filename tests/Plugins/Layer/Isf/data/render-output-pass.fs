/*{ "PASSES": [ { "TARGET": "A" }, { "TARGET": "B" } ] }*/
void main()
{
    gl_FragColor = PASSINDEX == 0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 1.0, 0.0, 1.0);
}
