/*{ "INPUTS": [
  { "NAME": "percent", "TYPE": "float", "MIN": 0, "MAX": 1 },
  { "NAME": "signed", "TYPE": "float", "MIN": -1.0, "MAX": 1.0 },
  { "NAME": "positive", "TYPE": "float", "MIN": 0, "MAX": 10 },
  { "NAME": "fromTwo", "TYPE": "float", "MIN": 2 },
  { "NAME": "free", "TYPE": "float" } ] }*/
void main() {}
