/*{ "INPUTS": [ { "NAME": "c", "TYPE": "color", "DEFAULT": [1, 0, 0] } ] }*/
