/*{ "INPUTS": [ { "NAME": "b", "TYPE": "bool", "DEFAULT": "yes" } ] }*/
