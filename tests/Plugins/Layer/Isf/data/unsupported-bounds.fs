/*{ "INPUTS": [
  { "NAME": "tint", "TYPE": "color", "MIN": [0, 0, 0, 0] },
  { "NAME": "amount", "TYPE": "float", "VALUES": [1], "LABELS": ["one"] } ] }*/
