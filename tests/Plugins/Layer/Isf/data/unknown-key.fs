/*{ "AUTHOR": "me", "INPUTS": [ { "NAME": "amount", "TYPE": "float", "IDENTITY": 0.5 } ] }*/
