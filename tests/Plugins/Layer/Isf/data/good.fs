/*{ "DESCRIPTION": "A wave", "CREDIT": "Someone", "CATEGORIES": ["Generator", "Wave"], "ISFVSN": "2", "VSN": "1.5",
  "INPUTS": [ { "NAME": "speed", "TYPE": "float", "DEFAULT": 1 } ] }*/
void main() { gl_FragColor = vec4(TIME * speed); }
