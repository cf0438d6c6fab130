/*{ "INPUTS": [ { "NAME": "f", "TYPE": "float", "DEFAULT": "a" } ] }*/
