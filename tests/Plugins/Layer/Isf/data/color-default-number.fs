/*{ "INPUTS": [ { "NAME": "c", "TYPE": "color", "DEFAULT": 1 } ] }*/
