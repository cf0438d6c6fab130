/*{ "INPUTS": [
  { "NAME": "hue", "TYPE": "float", "LABEL": "hue shift" },
  { "NAME": "inputImage", "TYPE": "image" },
  { "NAME": "speed", "TYPE": "float" },
  { "NAME": "other", "TYPE": "float", "LABEL": "my speed" } ] }*/
