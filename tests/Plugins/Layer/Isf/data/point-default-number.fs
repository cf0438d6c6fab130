/*{ "INPUTS": [ { "NAME": "p", "TYPE": "point2D", "DEFAULT": 1 } ] }*/
