/*{ "PASSES": [ { "TARGET": "acc", "PERSISTENT": true, "FLOAT": true } ] }*/
void main()
{
    gl_FragColor = IMG_THIS_PIXEL(acc) * vec4(1.0, 1.0, 1.0, 0.0) + vec4(1.0 / 64.0, 0.0, 0.0, 1.0);
}
