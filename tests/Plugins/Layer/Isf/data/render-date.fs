/*{ "PASSES": [ { "TARGET": "date", "FLOAT": true } ] }*/
void main()
{
    gl_FragColor = DATE;
}
