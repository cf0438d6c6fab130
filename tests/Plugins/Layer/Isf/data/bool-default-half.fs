/*{ "INPUTS": [ { "NAME": "b", "TYPE": "bool", "DEFAULT": 0.5 } ] }*/
