/*{ "DESCRIPTION": "Broken", "INPUTS": [
  { "NAME": "speed", "TYPE": "float" },
  { "NAME": "bad", "TYPE": "cube" } ] }*/
void main() {}
