/*{ "INPUTS": [ { "NAME": "b", "TYPE": "bool", "DEFAULT": 2 } ] }*/
