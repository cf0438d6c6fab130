/*{ "INPUTS": [ { "NAME": "b", "TYPE": "bool", "MIN": true } ] }*/
