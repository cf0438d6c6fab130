/*{ "PASSES": [ { "TARGET": "early" }, { "TARGET": "later" }, {} ] }*/
void main()
{
    if (PASSINDEX == 0)
        gl_FragColor = IMG_THIS_PIXEL(later) + vec4(0.0, 0.0, 0.5, 0.0);
    else if (PASSINDEX == 1)
        gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);
    else
        gl_FragColor = IMG_THIS_PIXEL(early);
}
