/*{ "INPUTS": [ { "NAME": "b", "TYPE": "bool", "MAX": false } ] }*/
