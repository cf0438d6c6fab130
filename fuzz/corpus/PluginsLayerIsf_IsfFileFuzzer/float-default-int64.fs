/*{ "INPUTS": [ { "NAME": "f", "TYPE": "float", "DEFAULT": 4294967296 } ] }*/
