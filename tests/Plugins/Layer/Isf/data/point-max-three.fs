/*{ "INPUTS": [ { "NAME": "p", "TYPE": "point2D", "MAX": [1, 2, 3] } ] }*/
