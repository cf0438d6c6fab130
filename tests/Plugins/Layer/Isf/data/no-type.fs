/*{ "INPUTS": [ { "NAME": "a" } ] }*/
