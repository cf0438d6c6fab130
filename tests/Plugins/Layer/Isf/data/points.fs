/*{ "INPUTS": [
  { "NAME": "pixels", "TYPE": "point2D", "DEFAULT": [0.25, 0.25] },
  { "NAME": "normalised", "TYPE": "point2D", "MIN": [0, 0], "MAX": [1, 1], "DEFAULT": [0.25, 0.25] },
  { "NAME": "vector", "TYPE": "point2D", "MIN": [0, 0], "DEFAULT": [0.25, 0.25] } ] }*/
void main() {}
