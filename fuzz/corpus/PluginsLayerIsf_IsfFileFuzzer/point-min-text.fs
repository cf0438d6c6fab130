/*{ "INPUTS": [ { "NAME": "p", "TYPE": "point2D", "MIN": ["a", 1] } ] }*/
