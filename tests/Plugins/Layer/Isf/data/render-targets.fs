/*{ "PASSES": [ { "TARGET": "A" }, {}, { "TARGET": "B" } ] }*/
void main()
{
    gl_FragColor = vec4(float(PASSINDEX) / 2.0, 0.0, 0.0, 1.0);
}
