/*{ "INPUTS": [ { "NAME": "p", "TYPE": "point2D", "MIN": 1 } ] }*/
