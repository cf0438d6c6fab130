/*{ "ISFVSN": "2.0",
  "INPUTS": [
    { "NAME": "fired", "TYPE": "event" },
    { "NAME": "flag", "TYPE": "bool", "DEFAULT": true },
    { "NAME": "choice", "TYPE": "long", "VALUES": [0, 5, 10], "LABELS": ["a", "b", "c"], "DEFAULT": 5 },
    { "NAME": "level", "TYPE": "float", "DEFAULT": 0.375 },
    { "NAME": "spot", "TYPE": "point2D", "DEFAULT": [0.25, 0.75] },
    { "NAME": "place", "TYPE": "point2D", "MIN": [0, 0], "MAX": [1, 1], "DEFAULT": [0.5, 0.125] },
    { "NAME": "tint", "TYPE": "color", "DEFAULT": [0.25, 0.5, 0.75, 1.0] },
    { "NAME": "picture", "TYPE": "image" } ],
  "IMPORTED": [ { "NAME": "stamp", "PATH": "stamp.png" } ] }*/
void main()
{
    int column = int(gl_FragCoord.x);
    if (column == 0)
        gl_FragColor = vec4(fired ? 1.0 : 0.0, flag ? 1.0 : 0.0, float(choice) / 10.0, 1.0);
    else if (column == 1)
        gl_FragColor = vec4(level, place, 1.0);
    else if (column == 2)
        gl_FragColor = vec4(spot / vec2(8.0, 4.0), 0.0, 1.0);
    else if (column == 3)
        gl_FragColor = tint;
    else if (column == 4)
        gl_FragColor = IMG_NORM_PIXEL(picture, vec2(0.5, 0.5));
    else if (column == 5)
        gl_FragColor = IMG_PIXEL(stamp, vec2(0.5, 0.5));
    else if (column == 6)
        gl_FragColor = IMG_PIXEL(stamp, vec2(1.5, 1.5));
    else
        gl_FragColor = vec4(IMG_SIZE(stamp) / 10.0, 0.0, 1.0);
}
