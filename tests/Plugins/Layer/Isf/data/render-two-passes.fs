/*{ "ISFVSN": "2.0",
    "PASSES": [ { "TARGET": "halfWidth", "WIDTH": "$WIDTH/2", "HEIGHT": "$HEIGHT", "FLOAT": true }, {} ] }*/
void main()
{
    if (PASSINDEX == 0)
        gl_FragColor = vec4(4.0 * isf_FragNormCoord.x, 2.5 + isf_FragNormCoord.y, RENDERSIZE.x, 1.0);
    else
    {
        vec4 first = IMG_NORM_PIXEL(halfWidth, isf_FragNormCoord);
        vec4 corner = IMG_PIXEL(halfWidth, vec2(0.0, 0.0));
        gl_FragColor = vec4(first.x / 4.0, IMG_SIZE(halfWidth).x / 100.0 + IMG_SIZE(halfWidth).y, first.z / 100.0,
                            corner.x + corner.y);
    }
}
