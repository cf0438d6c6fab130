/*{ "INPUTS": [ { "NAME": "l", "TYPE": "long", "LABELS": ["a"] } ] }*/
