/*{ "INPUTS": [ { "NAME": "source", "TYPE": "image", "DEFAULT": 1 } ] }*/
